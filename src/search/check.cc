// check.cc: checking every definition of the database: functions and
// tables on test inputs, unit lists, units and prefixes by reduction.
#include "search/check.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "algebra/lookup.h"
#include "algebra/reduce.h"
#include "algebra/database.h"
#include "algebra/tables.h"
#include "common/alloc.h"
#include "output/session.h"
#include "expr/functions.h"
#include "expr/grammar.h"
#include "output/sink.h"
#include "output/unitlist.h"

namespace {

// Goes through the functions, unit lists, units and prefixes of a database and writes a line or
// more for each problem found, carrying on with the next entry. Tables are checked for a
// one-to-one course, while other functions are run on sample arguments and their inverse is run on
// the result. Units and prefixes are parsed and reduced. The checks share the session's evaluation
// context, so one that changes a setting there must put it back before the next begins.
const char *const TESTUNIT = "3 kg K";
const double INVERSETOLERANCE = 1e-12;

// Parses and reduces text into u; false on any error.
bool reduces(const session &sess, unitvalue *u, const char *text) {
  return !parseexpression(sessioncontext(sess), u, text, nullptr, nullptr) &&
         !normalizeunit(sessioncontext(sess), u);
}

std::string paramlist(const functype &type) {
  std::string out;
  for (int i = 0; i < type.nparams; i++)
    out += std::string(i ? "," : "") + type.params[i];
  return out;
}

void printvalue(const session &sess, outputsink &out, const unitvalue *u) {
  out.puts(buildunitstr(u, sess.settings.number.format).c_str());
}

// A number inside an interval, to scale a test argument with.
double insidedomain(const interval &range) {
  bool minfinite = std::isfinite(range.min);
  bool maxfinite = std::isfinite(range.max);
  // The midpoint keeps clear of both ends: 0 to 10 gives 5. With a lower bound of 0 alone the
  // result is 1, and with no bounds it is 7.
  if (minfinite && maxfinite)
    return (range.min + range.max) * 0.5;
  if (minfinite)
    return range.min + 1;
  if (maxfinite)
    return range.max - 1;
  return 7;
}

void checktable(const session &sess, outputsink &out, const funcentry *fn) {
  unitvalue units;
  if (!reduces(sess, &units, fn->tableunits))
    out.printf("Table '%s' has invalid units '%s'\n", fn->name, fn->tableunits);
  releaseunit(&units);
  // The slope below needs two points, so a shorter table ends here. Invalid units do not end the
  // check.
  if (fn->npoints() < 2) {
    out.printf("Table '%s' has only one data point\n", fn->name);
    return;
  }
  auto sign = [](double d) { return d > 0 ? 1 : d < 0 ? -1 : 0; };
  // The first step sets the direction, and each later step must go the same way. For y values 1,
  // 3, 2 the signs are 1 and -1, so the third entry is reported, and only the first such entry is.
  int direction = sign(fn->points[1].y - fn->points[0].y);
  for (int i = 2; i < fn->npoints(); i++)
    if (sign(fn->points[i].y - fn->points[i - 1].y) != direction) {
      out.printf("Table '%s' lacks unique inverse around entry %.8g\n", fn->name, fn->points[i].x);
      return;
    }
}

// Tries a function without declared units on powers of a test unit.
// Returns false when the check of this function should stop.
bool dimensiontest(const session &sess, outputsink &out, funcentry *fn, unitvalue **args,
                   unitvalue *input) {
  const functype &type = fn->forward;
  int n = type.nparams;
  unitvalue test;
  if (parseexpression(sessioncontext(sess), &test, TESTUNIT, nullptr, nullptr)) {
    releaseunit(&test);
    out.printf("Unable to create test unit 'kg K'.  Something is wrong!\n");
    return false;
  }
  int codes[4];
  int failures = 0;
  unitvalue result;
  resetunit(&result);
  // Tries the powers 0 to 3 of the test unit, the same in every argument: a pure number, then 3 kg
  // K, its square and its cube. Which of them fail tells what kind of argument the function takes.
  for (int w = 0; w < 4; w++) {
    for (int i = 0; i < n; i++) {
      copyunitvalue(args[i], &test);
      expunit(args[i], w);
    }
    unitvalue power;
    resetunit(&power);
    // evaluatefunction leaves its result in args[0], so the argument is saved first.
    copyunitvalue(&power, args[0]);
    codes[w] = evaluatefunction(sessioncontext(sess), n, args, fn, 0, 1);
    if (codes[w]) {
      failures++;
    } else {
      // input and result are replaced together and so belong to the same power, the highest that
      // worked. The inverse is tested on this pair.
      copyunitvalue(input, &power);
      copyunitvalue(&result, args[0]);
    }
    releaseunit(&power);
  }
  releaseunit(&test);
  const char *indent = "         ";
  // Only power 0, a pure number, got through.
  if (failures == 3 && !codes[0]) {
    out.printf("Warning: function '%s(%s)' defined as '%s'\n", fn->name, paramlist(type).c_str(),
           type.definition);
    out.printf("         appears to require dimensionless arguments; 'units' keyword not given\n");
  } else if (failures == 4) {
    out.printf("Error or missing 'units' keyword in definion %s(%s) as '%s'\n", fn->name,
           paramlist(type).c_str(), type.definition);
    indent = "      ";
  } else if (failures > 0) {
    out.printf("Warning: function '%s(%s)' defined as '%s'\n", fn->name, paramlist(type).c_str(),
           type.definition);
    out.printf("         failed for some test inputs:\n");
  }
  for (int w = 0; w < 4; w++) {
    if (!codes[w])
      continue;
    out.printf("%s%s(", indent, fn->name);
    for (int i = 0; i < n; i++)
      out.printf("%s(%s)^%d", i ? "," : "", TESTUNIT, w);
    out.printf("): %s\n", errormessages[codes[w]]);
  }
  // The last power tried may have failed, so args[0] is refilled from the last good result for the
  // caller's inverse test. When all four failed it stays as resetunit left it.
  releaseunit(args[0]);
  resetunit(args[0]);
  if (failures < 4)
    copyunitvalue(args[0], &result);
  releaseunit(&result);
  return true;
}

// Both ways of testing, with declared units or through dimensiontest, leave the function's result
// in args[0] and the argument behind it in input. The inverse is then applied to args[0] and
// compared with input. Once ok is false the later tests are skipped, but control still reaches the
// releases at the end.
void checkfunction(const session &sess, outputsink &out, funcentry *fn) {
  const functype &type = fn->forward;
  int n = type.nparams;
  unitvalue values[20];
  unitvalue *args[20];
  for (int i = 0; i < n; i++) {
    resetunit(&values[i]);
    args[i] = &values[i];
  }
  unitvalue input;
  resetunit(&input);
  bool anyunits = false;
  bool ok = true;
  for (int i = 0; i < n && ok; i++) {
    if (!type.units.empty() && type.units[i]) {
      anyunits = true;
      if (!reduces(sess, args[i], type.units[i])) {
        out.printf("Function '%s' has invalid units '%s'\n", fn->name, type.units[i]);
        ok = false;
        break;
      }
    }
    // Moves the argument into the parameter's domain: units of m with a domain from 0 to 10 give 5
    // m.
    args[i]->factor *= insidedomain(type.domains[i]);
  }
  if (ok && anyunits) {
    // The call below overwrites args[0], and both the error message and the inverse test need the
    // argument.
    copyunitvalue(&input, args[0]);
    int err = evaluatefunction(sessioncontext(sess), n, args, fn, 0, 1);
    if (err) {
      out.printf("input: ");
      printvalue(sess, out, &input);
      out.printf("\nError in definition %s() as '%s':\n", fn->name, type.definition);
      out.printf("      %s\n", errormessages[err]);
      ok = false;
    }
  } else if (ok) {
    ok = dimensiontest(sess, out, fn, args, &input);
  }
  if (ok && normalizeunit(sessioncontext(sess), args[0])) {
    out.printf("Definition %s(%s) as '%s' is irreducible\n", fn->name, paramlist(type).c_str(),
           type.definition);
    ok = false;
  }
  if (ok && fn->inverse.definition) {
    int err = evaluatefunction(sessioncontext(sess), 1, args, fn, 1, 1);
    if (err) {
      out.printf("Error in inverse ~%s(%s) as '%s':\n", fn->name, fn->inverse.params[0],
             fn->inverse.definition);
      out.printf("      %s\n", errormessages[err]);
    } else {
      // Dividing what the inverse returns by the original argument must give a plain number within
      // 1e-12 of 1. If 5 m came back as 5.1 m the quotient would be 1.02 and be reported; so is a
      // quotient that still has units.
      divideunits(args[0], &input);
      if (unittonumber(sessioncontext(sess), args[0]) ||
          fabs(args[0]->factor - 1) > INVERSETOLERANCE)
        out.printf("Inverse is not the inverse for function '%s'\n", fn->name);
    }
  } else if (ok && n == 1) {
    out.printf("Warning: no inverse for function '%s'\n", fn->name);
  }
  for (int i = 0; i < n; i++)
    releaseunit(args[i]);
  releaseunit(&input);
}

void checkfunc(const session &sess, outputsink &out, funcentry *fn, int verbose) {
  if (fn->noerror) {
    if (verbose)
      out.printf("skipped function '%s'\n", fn->name);
    return;
  }
  if (verbose)
    out.printf("doing function '%s'\n", fn->name);
  const prefixentry *prefix = findprefix(sess.context->db, fn->name);
  // The prefix found may match just the start of the name; only one as long as the whole name is a
  // clash.
  if (prefix && static_cast<size_t>(prefix->length) == strlen(fn->name))
    out.printf("Warning: '%s' defined as prefix and function\n", fn->name);
  if (fn->istable())
    checktable(sess, out, fn);
  else
    checkfunction(sess, out, fn);
}

void checkunit(const session &sess, outputsink &out, const unitentry *unit, int verbose) {
  if (verbose)
    out.printf("doing '%s'\n", unit->name);
  // Definitions with a '!' are not parsed, and the tests below do not apply to them.
  if (strchr(unit->definition, '!'))
    return;
  // A name that is also a function is reported once, and its definition is not examined further.
  if (findfunction(sess.context->db, unit->name)) {
    out.printf("Unit '%s' hidden by function '%s'\n", unit->name, unit->name);
    return;
  }
  unitvalue value;
  const char *message;
  if (parseexpression(sessioncontext(sess), &value, unit->definition, &message, nullptr)) {
    out.printf("'%s' defined as '%s': %s\n", unit->name, unit->definition, message);
    return;
  }
  int err = normalizeunit(sessioncontext(sess), &value);
  if (err) {
    out.printf("'%s' defined as '%s' irreducible: %s", unit->name, unit->definition,
           errormessages[err]);
    if (err == ERR_UNKNOWNNAME && sess.context->unknownname)
      out.printf(" '%s'", sess.context->unknownname);
    out.putchar('\n');
    releaseunit(&value);
    return;
  }
  // With '-' read the other way, a definition that uses it means another thing.
  lexersettings otherreading = sess.settings.lexer;
  otherreading.minus = !otherreading.minus;
  unitvalue flipped;
  evalcontext &ctx = *sess.context;
  // The other reading goes into the shared context, so nothing may return before the session's own
  // lexer settings are put back below.
  ctx.lex = otherreading;
  // The name is parsed, not the definition, so the definitions behind it are reached through the
  // lookup under the other reading. A failure counts as a difference. With m-s, one reading is a
  // product and the other a subtraction of unlike units. Only the units are compared, not the
  // factors.
  bool differ = parseexpression(ctx, &flipped, unit->name, nullptr, nullptr) ||
                normalizeunit(ctx, &flipped) ||
                productsdiffer(ctx.db, value.numerator, flipped.numerator, skipnone) ||
                productsdiffer(ctx.db, value.denominator, flipped.denominator, skipnone);
  ctx.lex = sess.settings.lexer;
  if (differ)
    out.printf("'%s': replace '-' with '+-' for subtraction or '*' to multiply\n", unit->name);
  releaseunit(&flipped);
  releaseunit(&value);
}

void checkprefix(const session &sess, outputsink &out, const prefixentry *prefix, int verbose) {
  if (verbose)
    out.printf("doing '%s-'\n", prefix->name);
  // A prefix is tested in use, joined to a unit: kilo becomes kilometer, which must reduce to
  // primitive names alone.
  std::string text = std::string(prefix->name) + "meter";
  unitvalue value;
  unitvalue one;
  resetunit(&one);
  bool good =
      reduces(sess, &value, text.c_str()) &&
      !productsdiffer(sess.context->db, value.numerator, one.numerator, isprimitivename) &&
      !productsdiffer(sess.context->db, value.denominator, one.denominator, isprimitivename);
  releaseunit(&value);
  if (!good) {
    out.printf("'%s-' defined as '%s' irreducible\n", prefix->name, prefix->definition);
    return;
  }
  // Counts open parentheses so that only a '/' outside them is reported: 1/3 is, (1/3) is not. The
  // first one found ends the check.
  int depth = 0;
  for (const char *p = prefix->definition; *p; p++) {
    if (*p == '(')
      depth++;
    else if (*p == ')')
      depth--;
    else if (*p == '/' && depth == 0) {
      out.printf("'%s-' defined as '%s' contains a bad '/'. (Add parentheses.)\n", prefix->name,
             prefix->definition);
      return;
    }
  }
}

}  // namespace

void checkunits(const session &sess, outputsink &out, int verbose) {
  // Has to come before the walk over ftab, which visits only the functions already in the table.
  loadpendingfunctions(sess.context->db);
  for (funcentry *chain : sess.context->db.ftab)
    for (funcentry *fn = chain; fn; fn = fn->next)
      checkfunc(sess, out, fn, verbose);
  for (unitlistentry *list = sess.context->db.firstunitlist; list; list = list->next) {
    if (verbose)
      out.printf("doing unit list '%s'\n", list->name);
    // The check cuts the text it is given, so it gets a copy. It runs silently, and the single
    // line below stands for whatever it found.
    char *copy = dupstr(list->definition, "(checkunits)");
    if (validateunitlist(sess, copy, SILENTCHECK))
      out.printf("Unit list '%s' contains errors\n", list->name);
    free(copy);
    if (findunit(*sess.context, list->name))
      out.printf("Unit list '%s' hides a unit definition.\n", list->name);
    if (findfunction(sess.context->db, list->name))
      out.printf("Unit list '%s' hides a function definition.\n", list->name);
  }
  for (unitentry *chain : sess.context->db.utab)
    for (unitentry *unit = chain; unit; unit = unit->next)
      checkunit(sess, out, unit, verbose);
  for (prefixentry *chain : sess.context->db.ptab)
    for (prefixentry *prefix = chain; prefix; prefix = prefix->next)
      checkprefix(sess, out, prefix, verbose);
}
