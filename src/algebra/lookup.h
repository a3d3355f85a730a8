// lookup.h: resolving a unit name through plurals and prefixes, and the text
// form of a unit value.
#pragma once

#include <string>
#include <string_view>

#include "algebra/unitvalue.h"

struct database;
struct evalcontext;

// The text to parse in place of name: a unit's definition, a singular form
// of the name, or a prefix's definition, a space and the rest of the name.
// Null when name is no unit.  prefixok 0 forbids the prefix step.  The text
// is either a table entry's definition (valid until that entry is redefined)
// or held in scratch, which the caller owns.
// The names are looked up among ctx's variables, then in its database.
const char *lookupunit(const evalcontext &ctx, std::string_view name, int prefixok,
                       std::string &scratch);

struct unitentry;
struct prefixentry;

// What a name resolves to, by the same steps as lookupunit: the unit entry
// (null for a prefix alone), the prefix taken from its front (or null), and
// the singular form the plural rules turned it into ("" when none did).
struct resolvedname {
  const unitentry *unit = nullptr;
  const prefixentry *prefix = nullptr;
  std::string singular;

  bool found() const { return unit || prefix; }
};

// The entries behind name; found() is false when name is no unit.
resolvedname resolvename(const evalcontext &ctx, std::string_view name);

// The text form of u: the factor in the given printf format, then the names.
std::string buildunitstr(const unitvalue *u, const char *format);
