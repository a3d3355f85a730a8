// reduce.cc: reduction of unit values to primitive units, conformable sums,
// plain numbers, roots and powers.
#include "algebra/reduce.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "algebra/lookup.h"
#include "algebra/database.h"
#include "algebra/tables.h"
#include "common/alloc.h"
#include "common/numeric.h"
#include "expr/functions.h"
#include "expr/grammar.h"

// Steps of one pass over one product before a definition counts as circular.
static const int MAXPASSSTEPS = 1000;

// Cycles of expandunit before a definition counts as circular.  Names that
// bounce between numerator and denominator (a defined as 1/b, b as 1/a)
// would otherwise expand forever, a few steps per pass.
static const int MAXEXPANDCYCLES = 1000;

int skipnone(const database &, const char *) {
  return 0;
}

int isdimlessname(const database &db, const char *name) {
  if (!name)
    return 0;
  const unitentry *entry = findunit(db, name);
  return entry && !strcmp(entry->definition, "!dimensionless");
}

int isprimitivename(const database &db, const char *name) {
  if (!name)
    return 0;
  const unitentry *entry = findunit(db, name);
  return entry && strchr(entry->definition, '!');
}

namespace {

// The parsed value of every definition text reduction has parsed, for each
// reading of '-' and '*'.  Parsing is a function of the text, that reading
// and the tables (a definition may call a function), so a remembered parse
// is exactly what parsing again would give while the tables stay as they
// were.  Not used while function parameters are bound (a parameter may
// stand for a name in the text) nor for a text that may hold '_', whose
// value changes with every conversion.  Only the parse is remembered, never
// the reduction, which multiplies the factors in its own order.  The maps
// are the context's: the tables' own texts never change and live as long as
// the database, so their parses are found by address; texts put together
// for a prefix or a plural are found by content.
int parsedefinition(evalcontext &ctx, unitvalue *out, const char *text, bool lasting) {
  const lexersettings &lex = ctx.lex;
  if (ctx.bindings.count || strchr(text, '_'))
    return parseexpression(ctx, out, text, nullptr, nullptr);
  if (ctx.parsedgeneration != tablegeneration(ctx.db) ||
      ctx.parsedvariables != ctx.variables.changes) {
    ctx.parsedtexts.clear();
    for (auto &entries : ctx.parsedentries)
      entries.clear();
    ctx.parsedgeneration = tablegeneration(ctx.db);
    ctx.parsedvariables = ctx.variables.changes;
  }
  std::unordered_map<const char *, keptvalue> &entries =
      ctx.parsedentries[(lex.minus ? 2 : 0) + (lex.oldstar ? 1 : 0)];
  std::string key;
  if (lasting) {
    auto found = entries.find(text);
    if (found != entries.end()) {
      found->second.restore(out);
      return 0;
    }
  } else {
    key = text;
    key += static_cast<char>('0' + lex.minus);
    key += static_cast<char>('0' + lex.oldstar);
    auto found = ctx.parsedtexts.find(key);
    if (found != ctx.parsedtexts.end()) {
      found->second.restore(out);
      return 0;
    }
  }
  int err = parseexpression(ctx, out, text, nullptr, nullptr);
  // Defining an image's pending functions during the parse changes the tables.
  if (!err && ctx.parsedgeneration == tablegeneration(ctx.db) &&
      ctx.parsedvariables == ctx.variables.changes) {
    if (lasting)
      entries.emplace(text, keptvalue(out));
    else
      ctx.parsedtexts.emplace(std::move(key), keptvalue(out));
  }
  return err;
}

}  // namespace

// One pass over one product.  The factor is kept as a fraction in [0.5, 1)
// times 2^*scale while the pass multiplies and divides by the factors of
// the definitions in the order it meets them: the names of the numerator
// are all multiplied in before those of the denominator divide, so large
// factors that later cancel (the huge metre and second of Planck units)
// would otherwise overflow on the way.  Scaling by powers of two changes
// no digit of the result.
static int reducepass(evalcontext &ctx, unitvalue *u, int which, int *scale) {
  unitname *product = which ? u->denominator : u->numerator;
  int result = REDUCE_UNCHANGED;
  int steps = 0;
  for (int i = 0; product[i]; i++) {
    while (product[i][0]) {
      if (++steps > MAXPASSSTEPS)
        return REDUCE_LOOPLIMIT;
      std::string scratch;  // nested reductions use their own
      const char *found = lookupunit(ctx, product[i], 1, scratch);
      if (!found) {
        if (!ctx.unknownname)
          ctx.unknownname = product[i];
        return REDUCE_ERROR;
      }
      if (strchr(found, '!'))
        break;
      product[i] = NULLNAME;
      unitvalue expansion;
      // lookupunit gives an entry's own definition, or a text it built in
      // scratch.
      int err = parsedefinition(ctx, &expansion, found, found != scratch.c_str());
      if (err)
        return REDUCE_ERROR;
      if (which == 0) {
        u->factor *= expansion.factor;
        err = transferproduct(u->numerator, expansion.numerator);
        if (!err)
          err = transferproduct(u->denominator, expansion.denominator);
      } else {
        u->factor /= expansion.factor;
        err = transferproduct(u->numerator, expansion.denominator);
        if (!err)
          err = transferproduct(u->denominator, expansion.numerator);
      }
      int exponent;
      u->factor = frexp(u->factor, &exponent);
      *scale += exponent;
      releaseunit(&expansion);
      if (err)
        return REDUCE_ERROR;
      result = REDUCE_EXPANDED;
    }
  }
  return result;
}

// The factor back from its scaled form.  A factor out of range becomes
// infinity or zero as plain multiplication would have made it, and errno is
// left as it was: the parser takes a set errno for a failed calculation.
static double unscale(double fraction, int scale) {
  int saved = errno;
  double factor = ldexp(fraction, scale);
  errno = saved;
  return factor;
}

int reduceproduct(evalcontext &ctx, unitvalue *u, int which) {
  int scale;
  u->factor = frexp(u->factor, &scale);
  int result = reducepass(ctx, u, which, &scale);
  u->factor = unscale(u->factor, scale);
  return result;
}

// The cycles of expansion, with the factor scaled as in reducepass.
static int expandscaled(evalcontext &ctx, unitvalue *u, int *scale) {
  for (int cycle = 0; cycle < MAXEXPANDCYCLES; cycle++) {
    int result = reducepass(ctx, u, 0, scale);
    if (!(result & REDUCE_ERROR))
      result |= reducepass(ctx, u, 1, scale);
    if (result & REDUCE_ERROR)
      return ctx.unknownname ? ERR_UNKNOWNNAME : ERR_BADDEFINITION;
    if (result & REDUCE_LOOPLIMIT)
      return ERR_CIRCULAR;
    if (!(result & REDUCE_EXPANDED))
      return 0;
  }
  return ERR_CIRCULAR;
}

int expandunit(evalcontext &ctx, unitvalue *u) {
  ctx.unknownname = nullptr;
  int scale;
  u->factor = frexp(u->factor, &scale);
  int err = expandscaled(ctx, u, &scale);
  u->factor = unscale(u->factor, scale);
  return err;
}

static void sortproduct(unitname *product) {
  std::sort(product, product + productlength(product),
            [](const char *a, const char *b) { return strcmp(a, b) < 0; });
}

void sortandcancel(unitvalue *u) {
  sortproduct(u->numerator);
  sortproduct(u->denominator);
  unitname *num = u->numerator;
  unitname *den = u->denominator;
  int i = 0;
  int j = 0;
  while (num[i] && den[j]) {
    int order = strcmp(den[j], num[i]);
    if (order < 0) {
      j++;
    } else if (order > 0) {
      i++;
    } else {
      num[i++] = NULLNAME;
      den[j++] = NULLNAME;
    }
  }
}

int normalizeunit(evalcontext &ctx, unitvalue *u) {
  int err = expandunit(ctx, u);
  if (err)
    return err;
  sortandcancel(u);
  return 0;
}

int conformable(const database &db, const unitvalue *a, const unitvalue *b) {
  return !productsdiffer(db, a->numerator, b->numerator, isdimlessname) &&
         !productsdiffer(db, a->denominator, b->denominator, isdimlessname);
}

namespace {

// The reduced form of every sum operand met in the current outermost parse
// is kept in the context,
// keyed by the operand as it was (factor, names, holes) and the lexer's
// reading.  Reduction is a function of those and of the tables, which do
// not change during a parse, so a remembered result is exactly what
// reducing again would give.
std::string operandkey(const unitvalue *u, const lexersettings &lex) {
  std::string key;
  key += static_cast<char>('0' + lex.minus);
  key += static_cast<char>('0' + lex.oldstar);
  key.append(reinterpret_cast<const char *>(&u->factor), sizeof u->factor);
  for (const unitname *product : {u->numerator, u->denominator}) {
    for (int i = 0; product[i]; i++) {
      key += product[i] == NULLNAME ? "\x01" : product[i];
      key += '\0';
    }
    key += '\x02';
  }
  return key;
}

int reduceoperand(evalcontext &ctx, unitvalue *u) {
  std::string key = operandkey(u, ctx.lex);
  auto found = ctx.reducedoperands.find(key);
  if (found != ctx.reducedoperands.end()) {
    found->second.restore(u);
    return 0;
  }
  int err = normalizeunit(ctx, u);
  if (!err)
    ctx.reducedoperands.emplace(std::move(key), keptvalue(u));
  return err;
}

}  // namespace

void forgetreductions(evalcontext &ctx) {
  ctx.reducedoperands.clear();
}

int sumunits(evalcontext &ctx, unitvalue *u, unitvalue *v) {
  int err = reduceoperand(ctx, u);
  if (!err)
    err = reduceoperand(ctx, v);
  if (err)
    return err;
  if (productsdiffer(ctx.db, u->numerator, v->numerator, skipnone) ||
      productsdiffer(ctx.db, u->denominator, v->denominator, skipnone))
    return ERR_SUMNONCONFORMABLE;
  u->factor += v->factor;
  releaseunit(v);
  return 0;
}

static bool onlynullnames(const unitname *product) {
  for (const unitname *slot = product; *slot; slot++)
    if (*slot != NULLNAME)
      return false;
  return true;
}

int unittonumber(evalcontext &ctx, unitvalue *u) {
  int err = normalizeunit(ctx, u);
  if (err)
    return err;
  if (!onlynullnames(u->numerator) || !onlynullnames(u->denominator))
    return ERR_NOTDIMLESS;
  releaseunit(u);
  return 0;
}

static bool onlydimless(const database &db, const unitname *product) {
  for (const unitname *slot = product; *slot; slot++)
    if (*slot != NULLNAME && !isdimlessname(db, *slot))
      return false;
  return true;
}

int stripdimless(const database &db, unitvalue *u) {
  if (!onlydimless(db, u->numerator) || !onlydimless(db, u->denominator))
    return 0;
  releaseunit(u);
  return 1;
}

int subunitroot(const database &db, int n, const unitname *source, unitname *out) {
  int o = 0;
  const unitname *slot = source;
  while (*slot == NULLNAME)
    slot++;
  while (*slot) {
    const char *name = *slot;
    int count = 0;
    while (*slot && (*slot == NULLNAME || !strcmp(*slot, name))) {
      if (*slot != NULLNAME)
        count++;
      slot++;
    }
    if (count % n == 0) {
      for (int k = 0; k < count / n; k++)
        out[o++] = name;
    } else if (!isdimlessname(db, name)) {
      out[o] = nullptr;
      return ERR_NOEXACTROOT;
    }
  }
  out[o] = nullptr;
  return 0;
}

int unitroot(evalcontext &ctx, unitvalue *u, int n) {
  int err = normalizeunit(ctx, u);
  if (err)
    return err;
  if (u->factor < 0)
    return ERR_NOEXACTROOT;
  double factor = pow(u->factor, 1.0 / n);
  unitvalue root;
  resetunit(&root);
  if (subunitroot(ctx.db, n, u->numerator, root.numerator) ||
      subunitroot(ctx.db, n, u->denominator, root.denominator)) {
    releaseunit(&root);
    return ERR_NOEXACTROOT;
  }
  releaseunit(u);
  u->factor = factor;
  err = transferproduct(u->numerator, root.numerator);
  if (!err)
    err = transferproduct(u->denominator, root.denominator);
  releaseunit(&root);
  return err;
}

// The largest power raiseunit builds by repeated multiplication.
static const double MAXREPEATEDPOWER = 1e6;

// pow of a plain factor, reporting the C library's math errors as ERR_MATHERROR.
static int powfactor(unitvalue *u, double e) {
  errno = 0;
  double result = pow(u->factor, e);
  if (errno)
    return ERR_MATHERROR;
  u->factor = result;
  return 0;
}

int raiseunit(evalcontext &ctx, unitvalue *u, unitvalue *v) {
  int err = unittonumber(ctx, v);
  if (err)
    return err == ERR_NOTDIMLESS ? ERR_EXPONENTDIM : err;
  double e = v->factor;
  err = unittonumber(ctx, u);
  if (!err)
    return powfactor(u, e);
  if (err != ERR_NOTDIMLESS)
    return err;

  // Approximate e by p/q from its continued fraction.  The integers are kept
  // in doubles: any denominator too large for them is far beyond 100 anyway.
  double w = floor(e);
  double f = e - w;
  int quotients[19];
  int k = 0;
  while (f >= 0.001 && k < 19) {
    f = 1 / f;
    double a = floor(f);
    quotients[k++] = clamptoint(a);  // at most 1000, since f >= 0.001
    f -= a;
  }
  double r = 0;
  double s = 1;
  for (int i = k - 1; i >= 0; i--) {
    double next = s * quotients[i] + r;
    r = s;
    s = next;
  }
  double q = s;
  double p = w * q + r;
  if (q < 100 && fabs(p / q - e) < DBL_EPSILON) {
    if (q != 1) {
      err = unitroot(ctx, u, clamptoint(q));
      if (err)
        return err == ERR_NOEXACTROOT ? ERR_BASENOEXACTROOT : err;
    }
    // Beyond this the power cannot fit a product of 99 names, and a plain
    // number (the root may have dropped every dimensionless name) is raised
    // with pow rather than by a million multiplications or more.
    if (fabs(p) > MAXREPEATEDPOWER) {
      if (u->numerator[0] || u->denominator[0])
        return ERR_PRODUCTFULL;
      if ((err = powfactor(u, fabs(p))) != 0)
        return err;
    } else if ((err = expunit(u, clamptoint(fabs(p)))) != 0) {
      return err;
    }
    if (p < 0)
      invertvalue(u);
    return 0;
  }
  if (stripdimless(ctx.db, u))
    return powfactor(u, e);
  return ERR_NEEDRATIONAL;
}
