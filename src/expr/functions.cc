// functions.cc: the built-in functions, evaluation of defined functions and
// tables, and the parameter bindings the lexer consults.
#include "expr/functions.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "algebra/reduce.h"
#include "algebra/tables.h"
#include "common/alloc.h"
#include "common/intern.h"
#include "expr/grammar.h"

static double secant(double x) { return 1 / cos(x); }
static double cosecant(double x) { return 1 / sin(x); }
static double cotangent(double x) { return cos(x) / sin(x); }
static double arcsecant(double x) { return acos(1 / x); }
static double arccotangent(double x) { return atan(1 / x); }
static double arccosecant(double x) { return asin(1 / x); }
static double hypcosecant(double x) { return 1 / sinh(x); }
static double hypsecant(double x) { return 1 / cosh(x); }
static double hypcotangent(double x) { return 1 / tanh(x); }
// This is asinh(1 / x) written out as a logarithm: x = 1 gives ln(1 + sqrt(2)), about 0.881.
static double archypcosecant(double x) { return log(1 / x + sqrt(1 / (x * x) + 1)); }
// An x above 1 makes the square root's argument negative; the C library's domain error then
// reaches funcunit through errno.
static double archypsecant(double x) { return log(1 / x + sqrt(1 / (x * x) - 1)); }
// Real only for x above 1: x = 3 gives 0.5 * ln 4 - 0.5 * ln 2, about 0.347.
static double archypcotangent(double x) { return 0.5 * log(x + 1) - 0.5 * log(x - 1); }
// Gamma is the factorial shifted by one, so 5 becomes tgamma(6) = 120. funcunit has already
// refused negative and fractional values; 171 and above overflow a double.
static double factorial(double x) { return tgamma(x + 1); }

// Wrappers give overloaded C library functions one address each.
static double sine(double x) { return sin(x); }
static double cosine(double x) { return cos(x); }
static double tangent(double x) { return tan(x); }
static double naturallog(double x) { return log(x); }
static double commonlog(double x) { return log10(x); }
static double exponential(double x) { return exp(x); }
static double arccosine(double x) { return acos(x); }
static double arctangent(double x) { return atan(x); }
static double arcsine(double x) { return asin(x); }
static double hypsine(double x) { return sinh(x); }
static double hypcosine(double x) { return cosh(x); }
static double hyptangent(double x) { return tanh(x); }
static double archypsine(double x) { return asinh(x); }
static double archypcosine(double x) { return acosh(x); }
static double archyptangent(double x) { return atanh(x); }
static double roundnearest(double x) { return round(x); }
static double roundfloor(double x) { return floor(x); }
static double roundceil(double x) { return ceil(x); }
static double errorfunction(double x) { return erf(x); }
static double complementaryerror(double x) { return erfc(x); }
static double gammafunction(double x) { return tgamma(x); }
static double lngammafunction(double x) { return lgamma(x); }

// The kind in each row decides which argument funcunit accepts and whether the result gets a unit.
// The lookup index is built from this table, so a new row needs no other registration.
static const builtinfunc builtins[] = {
    {"sin", sine, BUILTIN_ANGLEIN},
    {"cos", cosine, BUILTIN_ANGLEIN},
    {"tan", tangent, BUILTIN_ANGLEIN},
    {"secant", secant, BUILTIN_ANGLEIN},
    {"csc", cosecant, BUILTIN_ANGLEIN},
    {"cot", cotangent, BUILTIN_ANGLEIN},
    {"ln", naturallog, BUILTIN_PLAIN},
    {"log", commonlog, BUILTIN_PLAIN},
    {"exp", exponential, BUILTIN_PLAIN},
    {"acos", arccosine, BUILTIN_ANGLEOUT},
    {"atan", arctangent, BUILTIN_ANGLEOUT},
    {"asin", arcsine, BUILTIN_ANGLEOUT},
    {"asecant", arcsecant, BUILTIN_ANGLEOUT},
    {"acot", arccotangent, BUILTIN_ANGLEOUT},
    {"acsc", arccosecant, BUILTIN_ANGLEOUT},
    {"sinh", hypsine, BUILTIN_PLAIN},
    {"cosh", hypcosine, BUILTIN_PLAIN},
    {"tanh", hyptangent, BUILTIN_PLAIN},
    {"asinh", archypsine, BUILTIN_PLAIN},
    {"acosh", archypcosine, BUILTIN_PLAIN},
    {"atanh", archyptangent, BUILTIN_PLAIN},
    {"csch", hypcosecant, BUILTIN_PLAIN},
    {"sech", hypsecant, BUILTIN_PLAIN},
    {"coth", hypcotangent, BUILTIN_PLAIN},
    {"acsch", archypcosecant, BUILTIN_PLAIN},
    {"asech", archypsecant, BUILTIN_PLAIN},
    {"acoth", archypcotangent, BUILTIN_PLAIN},
    {"round", roundnearest, BUILTIN_PLAIN},
    {"floor", roundfloor, BUILTIN_PLAIN},
    {"ceil", roundceil, BUILTIN_PLAIN},
    {"erf", errorfunction, BUILTIN_PLAIN},
    {"erfc", complementaryerror, BUILTIN_PLAIN},
    {"Gamma", gammafunction, BUILTIN_PLAIN},
    {"lnGamma", lngammafunction, BUILTIN_PLAIN},
    {"factorial", factorial, BUILTIN_INTEGER},
};

namespace {

const int NBUILTINS = static_cast<int>(sizeof builtins / sizeof builtins[0]);
static_assert(NBUILTINS < 128, "row numbers are kept in a signed char");

// The rows of the built-in table chained by first byte, in table order.
struct builtinindex {
  // Row number that starts the chain for each byte, or -1 where no name begins with it; next links
  // a row to the following one in the same way.
  signed char first[256];
  signed char next[NBUILTINS];
  builtinindex() {
    // Filling with -1 works bytewise because the elements are single signed bytes.
    memset(first, -1, sizeof first);
    // Going backwards and inserting at the head leaves each chain in ascending row order, which
    // keeps the first of two equal names the winner. The chain for 'l' is rows 6, 7, 33.
    for (int i = NBUILTINS - 1; i >= 0; i--) {
      unsigned char byte = static_cast<unsigned char>(builtins[i].name[0]);
      next[i] = first[byte];
      first[byte] = static_cast<signed char>(i);
    }
  }
};

}  // namespace

const builtinfunc *findbuiltin(const char *name) {
  // Every identifier of every expression comes here: only the rows with
  // its first byte are compared.
  static const builtinindex index;
  // The cast keeps bytes of 0x80 and above from becoming negative indexes. An empty name looks up
  // byte 0, which has no chain, and gives null.
  for (int i = index.first[static_cast<unsigned char>(name[0])]; i >= 0; i = index.next[i])
    if (!strcmp(builtins[i].name, name))
      return &builtins[i];
  return nullptr;
}

// Searches only the bindings of the definition now being parsed, which evaluatefunction installs.
// The result points at the caller's argument and is not a copy.
const unitvalue *findparameter(const evalcontext &ctx, const char *name) {
  const parambindings &bindings = ctx.bindings;
  for (int i = 0; i < bindings.count; i++)
    if (!strcmp(bindings.names[i], name))
      return bindings.values[i];
  return nullptr;
}

// Reduces u to a plain number, computes, and for the angle-out kind attaches radian. On an error u
// may already have been changed, so callers cannot count on its old value.
int funcunit(evalcontext &ctx, unitvalue *u, const builtinfunc *fn) {
  int err;
  if (fn->kind == BUILTIN_ANGLEIN) {
    err = unittonumber(ctx, u);
    // A plain number passes the first attempt and is taken as radians. Only a value that still has
    // units gets the division and a second attempt; other errors fall through to the return below.
    if (err == ERR_NOTDIMLESS) {
      // Divide by radian, so that an angle in any unit becomes a number.
      unitvalue radian;
      resetunit(&radian);
      radian.numerator[0] = internname(ctx, "radian");
      radian.numerator[1] = nullptr;
      err = divideunits(u, &radian);
      releaseunit(&radian);
      if (!err)
        err = unittonumber(ctx, u);
    }
    if (err)
      return err;
  } else if (fn->kind == BUILTIN_PLAIN || fn->kind == BUILTIN_ANGLEOUT ||
             fn->kind == BUILTIN_INTEGER) {
    if ((err = unittonumber(ctx, u)) != 0)
      return err;
    // 4 passes and 3.5 fails; a NaN fails too, since it differs from its own floor.
    if (fn->kind == BUILTIN_INTEGER && (u->factor < 0 || u->factor != floor(u->factor)))
      return ERR_OUTSIDEDOMAIN;
  } else {
    return ERR_BADFUNCKIND;
  }
  // Library functions set errno but do not clear it, so a stale value would look like a failure of
  // this call.
  errno = 0;
  u->factor = fn->compute(u->factor);
  // errno is left set on purpose: parseexpression words the message for ERR_MATHERROR from it.
  if (errno)
    return ERR_MATHERROR;
  if (fn->kind == BUILTIN_ANGLEOUT) {
    u->numerator[0] = internname(ctx, "radian");
    u->numerator[1] = nullptr;
  }
  return 0;
}

// Linear interpolation in a table: the x (or, inverted, the y) values are
// searched for v.  A value at either end, or within a few units in the last
// place of it (so that a value carried through a unit conversion still
// finds the end it came from), gives that end's value; a table of one point
// thus gives its own point.  d is 1 or -1 so that a decreasing column reads
// as increasing.
static bool atend(double v, double end) {
  // The tolerance is relative for large ends, about 8.9e-14 at 100, with DBL_EPSILON as the floor
  // so that an end of 0 still has some.
  return fabs(v - end) <= fmax(DBL_EPSILON, 4 * DBL_EPSILON * fabs(end));
}

// Needs at least one point. Writes answer only when it returns 0.
static int interpolate(const tablepoint *points, int n, bool inverse, double v,
                       double *answer) {
  auto key = [&](int i) { return inverse ? points[i].y : points[i].x; };
  auto val = [&](int i) { return inverse ? points[i].x : points[i].y; };
  // Only an inverse search can meet a falling column here; its direction is judged from the first
  // and last points alone.
  double d = inverse && !(points[n - 1].y > points[0].y) ? -1 : 1;
  int k = n - 1;
  if (atend(v, key(k))) {
    *answer = val(k);
    return 0;
  }
  if (atend(v, key(0))) {
    *answer = val(0);
    return 0;
  }
  for (int i = 0; i < k; i++) {
    // With y falling from 10 to 4 and v = 6, d = -1 turns the test into -10 <= -6 <= -4. The first
    // segment that matches wins.
    if (key(i) * d <= v * d && v * d <= key(i + 1) * d) {
      // t is the weight of the left point, and needs no d because the signs cancel: (4 - 6) / (4 -
      // 10) = 1/3. With x going from 0 to 3 the answer is 2.
      double t = (key(i + 1) - v) / (key(i + 1) - key(i));
      *answer = t * val(i) + (1 - t) * val(i + 1);
      return 0;
    }
  }
  return ERR_OUTSIDEDOMAIN;
}

// Forward takes a plain number and returns it in the table's units; inverse takes a value in those
// units and returns a plain number. Either way the result overwrites args[0].
static int evaluatetable(evalcontext &ctx, int n, unitvalue **args, funcentry *fn,
                         int inverse) {
  if (n > 1)
    return ERR_EXTRAARGUMENTS;
  unitvalue units;
  if (parseexpression(ctx, &units, fn->tableunits, nullptr, nullptr))
    return ERR_FUNCDEFUNITS;
  unitvalue *arg = args[0];
  int err;
  if (inverse) {
    err = divideunits(arg, &units);
    releaseunit(&units);
    if (err)
      return err;
    err = unittonumber(ctx, arg);
    // Units left after the division mean that the argument did not match the table's dimension, so
    // the error is renamed to say so.
    if (err)
      return err == ERR_NOTDIMLESS ? ERR_ARGDIMENSION : err;
    double answer;
    if ((err = interpolate(fn->points.data(), fn->npoints(), true, arg->factor, &answer)) != 0)
      return err;
    arg->factor = answer;
    return 0;
  }
  if ((err = unittonumber(ctx, arg)) != 0) {
    releaseunit(&units);
    return err;
  }
  double answer;
  if ((err = interpolate(fn->points.data(), fn->npoints(), false, arg->factor, &answer)) != 0) {
    releaseunit(&units);
    return err;
  }
  // arg takes over the contents of units, so units must not be released after this point.
  releaseunit(arg);
  *arg = units;
  arg->factor *= answer;
  return 0;
}

// True when c lies outside the interval (an excluded end counts as outside).
static bool outside(const interval &range, double c) {
  // For a range from 0 to 1 with maxopen set, 1 is outside and 0 is inside.
  return c > range.max || (c == range.max && range.maxopen) || c < range.min ||
         (c == range.min && range.minopen);
}

// Checks the arguments, binds them to the parameter names and parses the definition text as an
// expression. Arguments are normalized in place even if a later check fails; those after args[0]
// stay with the caller.
int evaluatefunction(evalcontext &ctx, int n, unitvalue **args, funcentry *fn, int inverse,
                     int allerrors) {
  if (fn->istable())
    return evaluatetable(ctx, n, args, fn, inverse);
  if (inverse && !fn->inverse.definition)
    return ERR_INVERSEMISSING;
  const functype &type = inverse ? fn->inverse : fn->forward;
  if (n < type.nparams)
    return ERR_MISSINGARGUMENTS;
  if (n > type.nparams)
    return ERR_EXTRAARGUMENTS;
  int err;
  // All arguments are normalized first, because the unit comparison and the factor ratio below
  // need both sides in reduced form.
  for (int i = 0; i < n; i++)
    if ((err = normalizeunit(ctx, args[i])) != 0)
      return err;
  for (int i = 0; i < n; i++) {
    double c = args[i]->factor;
    if (!type.units.empty() && type.units[i]) {
      unitvalue units;
      if (parseexpression(ctx, &units, type.units[i], nullptr, nullptr))
        return ERR_FUNCDEFUNITS;
      if (normalizeunit(ctx, &units)) {
        releaseunit(&units);
        return ERR_FUNCDEFUNITS;
      }
      bool differ = productsdiffer(ctx.db, args[i]->numerator, units.numerator, skipnone) ||
                    productsdiffer(ctx.db, args[i]->denominator, units.denominator, skipnone);
      // The domain is read in the declared unit: with cm declared and metre as base unit, 2 m
      // gives 2 / 0.01 = 200.
      c = args[i]->factor / units.factor;
      releaseunit(&units);
      if (differ)
        return ERR_ARGDIMENSION;
    }
    if (outside(type.domains[i], c))
      return ERR_OUTSIDEDOMAIN;
  }
  // The definition may itself call functions, which bind their own parameters, so the outer
  // bindings are saved and put back before any return.
  parambindings saved = ctx.bindings;
  ctx.bindings = parambindings{n, type.params.data(), args};
  unitvalue result;
  err = parseexpression(ctx, &result, type.definition, nullptr, nullptr);
  ctx.bindings = saved;
  if (err) {
    if (allerrors)
      return err;
    // Without allerrors only these codes pass through; others, such as a math error inside the
    // definition, are reported as ERR_ARGORDEFINITION.
    if (err == ERR_PRODUCTFULL || err == ERR_NOEXACTROOT || err == ERR_BADFUNCKIND ||
        err == ERR_PARSERMEMORY)
      return err;
    return ERR_ARGORDEFINITION;
  }
  // The old args[0] can go only now, since the bindings pointed to it during the parse. Its slot
  // then owns the contents of result.
  releaseunit(args[0]);
  *args[0] = result;
  return 0;
}
