// lookup.h: resolving a unit name through plurals and prefixes, and the text
// form of a unit value.
#pragma once

#include "algebra/unitvalue.h"

// The text to parse in place of name: a unit's definition, a singular form
// of the name, or a prefix's definition, a space and the rest of the name.
// Null when name is no unit.  prefixok 0 forbids the prefix step.  The text
// may live in a shared buffer that the next call overwrites.
const char *lookupunit(const char *name, int prefixok);

// 1 when text is lookupunit's shared buffer, which the next call overwrites.
int lookupisshared(const char *text);

// The text form of u (factor in the numeric format, then the names); a new
// heap string that the caller frees.
char *buildunitstr(const unitvalue *u);
