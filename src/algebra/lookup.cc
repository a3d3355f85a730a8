// lookup.cc: resolving a unit name through plurals and prefixes, and the
// text form of a unit value.
#include "algebra/lookup.h"

#include <cstdio>
#include <cstring>

#include "algebra/tables.h"
#include "env/textwidth.h"

namespace {

// The plural rules remove at most this much from a name before the longest
// unit name and the longest prefix must match, so a longer name can be
// refused at once instead of being stripped one 's' at a time.
const size_t PLURALSLACK = 3;

const char *resolve(std::string_view name, int prefixok, std::string &scratch);

// Tries the singular forms of a name ending in 's': without the 's', then
// without "es", then with "ies" turned into 'y'.  On success scratch holds
// the singular name.
bool singular(std::string_view name, int prefixok, std::string &scratch) {
  std::string inner;
  std::string_view copy = name.substr(0, name.size() - 1);
  if (resolve(copy, prefixok, inner)) {
    scratch.assign(copy);
    return true;
  }
  if (copy.size() > 2 && copy.back() == 'e') {
    copy.remove_suffix(1);
    if (resolve(copy, prefixok, inner)) {
      scratch.assign(copy);
      return true;
    }
  }
  if (copy.size() > 2 && copy.back() == 'i') {
    std::string withy(copy);
    withy.back() = 'y';
    if (resolve(withy, prefixok, inner)) {
      scratch = withy;
      return true;
    }
  }
  return false;
}

const char *resolve(std::string_view name, int prefixok, std::string &scratch) {
  if (const unitentry *entry = findunit(name))
    return entry->definition;
  if (name.size() > longestunitname() + longestprefixname() + PLURALSLACK)
    return nullptr;
  if (!name.empty() && name.back() == 's' &&
      strnwidth(name.data(), static_cast<int>(name.size())) > 2 &&
      singular(name, prefixok, scratch))
    return scratch.c_str();
  if (!prefixok)
    return nullptr;
  const prefixentry *prefix = findprefix(name);
  if (!prefix)
    return nullptr;
  std::string_view rest = name.substr(prefix->length);
  std::string inner;
  if (!rest.empty() && !resolve(rest, 0, inner))
    return nullptr;
  scratch.assign(prefix->definition);
  scratch += ' ';
  scratch.append(rest);
  return scratch.c_str();
}

// Each run of equal adjacent names once, with "^" and the run length when
// it is longer than 1; NULLNAME prints nothing and ends a run.
void appendproduct(std::string &out, const unitname *product, const char *before) {
  bool first = true;
  for (int i = 0; product[i];) {
    if (product[i] == NULLNAME) {
      i++;
      continue;
    }
    int run = 1;
    while (product[i + run] && product[i + run] != NULLNAME && !strcmp(product[i + run], product[i]))
      run++;
    if (first && before)
      out += before;
    first = false;
    out += ' ';
    out += product[i];
    if (run > 1)
      out += '^' + std::to_string(run);
    i += run;
  }
}

}  // namespace

const char *lookupunit(std::string_view name, int prefixok, std::string &scratch) {
  return resolve(name, prefixok, scratch);
}

std::string buildunitstr(const unitvalue *u, const char *format) {
  std::string out;
  // One pass into a buffer on the stack for the usual short number; a
  // longer one is measured and printed again.
  char local[64];
  int n = snprintf(local, sizeof local, format, u->factor);
  if (n > 0 && static_cast<size_t>(n) < sizeof local) {
    out.assign(local, static_cast<size_t>(n));
  } else if (n > 0) {
    out.resize(n + 1);
    snprintf(&out[0], n + 1, format, u->factor);
    out.resize(n);
  }
  appendproduct(out, u->numerator, nullptr);
  appendproduct(out, u->denominator, " /");
  return out;
}
