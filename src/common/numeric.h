// numeric.h: converting a double to an integer without undefined behaviour.
#pragma once

#include <climits>

// v truncated toward zero, held to the range of int; NaN gives 0.
inline int clamptoint(double v) {
  if (!(v == v))
    return 0;
  if (v >= static_cast<double>(INT_MAX))
    return INT_MAX;
  if (v <= static_cast<double>(INT_MIN))
    return INT_MIN;
  return static_cast<int>(v);
}
