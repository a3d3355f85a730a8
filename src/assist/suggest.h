// suggest.h: known names close to a name that no table holds, offered after
// an unknown-unit error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct evalcontext;

// Up to most names that the lookup accepts and that lie within a small
// edit distance of unknown (adjacent swaps count as one edit): one edit for
// a name of three or four bytes, two for a longer one; a shorter name gets
// no suggestions.
// Unit names count with a whole-word prefix before them ("kilo", "micro"; a
// short one such as "k" only when unknown begins with it) and in their
// plural forms, each suggested in the form that is nearest; the pair of an
// abbreviation and a unit costs one edit more.  Nearest first; among equal
// distances, nearest with letter case ignored ("degf": degF before degC),
// then in byte order.
std::vector<std::string> suggestnames(const evalcontext &ctx, std::string_view unknown, int most);
