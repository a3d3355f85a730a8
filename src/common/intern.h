// intern.h: names kept once for the life of the process.  A unit value holds
// interned names, so copying one is a plain copy and nothing is freed.
#pragma once

#include <cstddef>
#include <string_view>

// The one copy of text; the same text always gives the same pointer, which
// stays valid until the program ends.
const char *intern(std::string_view text);
