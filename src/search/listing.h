// listing.h: sorted listings of names: units conformable to a value, names
// containing a text, the runtime variables, or everything.
#pragma once

#include "algebra/unitvalue.h"

void tryallunits(const unitvalue *match, const char *searchtext);
