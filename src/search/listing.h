// listing.h: sorted listings of names: units conformable to a value, names
// containing a text, the runtime variables, or everything.
#pragma once

#include "algebra/unitvalue.h"
#include "output/session.h"

#include <cstdio>
#include <string>
#include <vector>

// The listing of the units conformable to match (when not null), else of
// the names containing searchtext ("." every name, "_" the variables), on
// standard output or through the pager.
void tryallunits(const session &sess, const unitvalue *match, const char *searchtext);

// One line of a listing: the name and the text shown beside it.
struct listedname {
  std::string name;
  std::string text;
};

// The same listing written to dest (no pager), or as tryallunits when dest
// is null; names (when not null) receives every line listed.
void listunits(const session &sess, FILE *dest, const unitvalue *match, const char *searchtext,
               std::vector<listedname> *names);
