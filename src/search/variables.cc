// variables.cc: runtime variables defined at the "You have" prompt.
#include "search/variables.h"

int definevariable(char *, int) {
  return 0;
}
