// lookup.cc: resolving a unit name through plurals and prefixes, and the
// text form of a unit value.
#include "algebra/lookup.h"

#include <cstdio>
#include <cstring>

#include "algebra/context.h"
#include "algebra/database.h"
#include "algebra/tables.h"
#include "env/textwidth.h"

namespace {

// The plural rules remove at most this much from a name before the longest
// unit name and the longest prefix must match, so a longer name can be
// refused at once instead of being stripped one 's' at a time.
const size_t PLURALSLACK = 3;

// The resolution of name, and how its outermost step went: the name
// itself, a singular form (in r.singular) or a prefix before rest.
enum resolutionstep { STEP_NONE, STEP_ENTRY, STEP_SINGULAR, STEP_PREFIX };

resolutionstep resolvestep(const database &db, const variabletable *vars, std::string_view name,
                           bool prefixok, resolvedname *r, std::string_view *rest);

// Tries the singular forms of a name ending in 's': without the 's', then
// without "es", then with "ies" turned into 'y'.  On success r->singular
// holds the singular name.
bool singular(const database &db, const variabletable *vars, std::string_view name, bool prefixok,
              resolvedname *r) {
  std::string_view copy = name.substr(0, name.size() - 1);
  std::string_view unused;
  if (resolvestep(db, vars, copy, prefixok, r, &unused)) {
    r->singular.assign(copy);
    return true;
  }
  if (copy.size() > 2 && copy.back() == 'e') {
    copy.remove_suffix(1);
    if (resolvestep(db, vars, copy, prefixok, r, &unused)) {
      r->singular.assign(copy);
      return true;
    }
  }
  if (copy.size() > 2 && copy.back() == 'i') {
    std::string withy(copy);
    withy.back() = 'y';
    if (resolvestep(db, vars, withy, prefixok, r, &unused)) {
      r->singular = withy;
      return true;
    }
  }
  return false;
}

resolutionstep resolvestep(const database &db, const variabletable *vars, std::string_view name,
                           bool prefixok, resolvedname *r, std::string_view *rest) {
  *r = resolvedname();
  if ((vars && (r->unit = findvariable(*vars, name))) || (r->unit = findunit(db, name)))
    return STEP_ENTRY;
  if (name.size() > longestunitname(db) + longestprefixname(db) + PLURALSLACK)
    return STEP_NONE;
  if (!name.empty() && name.back() == 's' &&
      strnwidth(name.data(), static_cast<int>(name.size())) > 2 && singular(db, vars, name, prefixok, r))
    return STEP_SINGULAR;
  *r = resolvedname();
  if (!prefixok)
    return STEP_NONE;
  const prefixentry *prefix = findprefix(db, name);
  if (!prefix)
    return STEP_NONE;
  *rest = name.substr(prefix->length);
  if (!rest->empty()) {
    std::string_view unused;
    if (!resolvestep(db, vars, *rest, false, r, &unused))
      return STEP_NONE;
    if (!r->singular.empty())
      r->singular.insert(0, prefix->name);
  }
  r->prefix = prefix;
  return STEP_PREFIX;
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

// The variables of ctx, or null when it has none: most lookups are of
// units, many steps each, and a session seldom has variables.
static const variabletable *variablesof(const evalcontext &ctx) {
  return ctx.variables.entries.empty() ? nullptr : &ctx.variables;
}

const char *lookupunit(const evalcontext &ctx, std::string_view name, int prefixok,
                       std::string &scratch) {
  resolvedname r;
  std::string_view rest;
  switch (resolvestep(ctx.db, variablesof(ctx), name, prefixok != 0, &r, &rest)) {
    case STEP_NONE:
      return nullptr;
    case STEP_ENTRY:
      return r.unit->definition;
    case STEP_SINGULAR:
      scratch = std::move(r.singular);
      return scratch.c_str();
    case STEP_PREFIX:
      break;
  }
  scratch.assign(r.prefix->definition);
  scratch += ' ';
  scratch.append(rest);
  return scratch.c_str();
}

resolvedname resolvename(const evalcontext &ctx, std::string_view name) {
  resolvedname r;
  std::string_view rest;
  resolvestep(ctx.db, variablesof(ctx), name, true, &r, &rest);
  return r;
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
