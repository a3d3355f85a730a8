// funcdisplay.cc: conversion through a function or table, and the display
// of their definitions.
#include "output/funcdisplay.h"

#include <cmath>
#include <cstring>

#include "algebra/reduce.h"
#include "algebra/tables.h"
#include "env/textwidth.h"
#include "expr/functions.h"
#include "expr/grammar.h"
#include "output/display.h"
#include "output/session.h"
#include "output/sink.h"

// The reduced form of a units text, or whatever the parser left of it.
static void printunitstext(const session &sess, outputsink &out, const char *text) {
  evalcontext &ctx = sessioncontext(sess);
  unitvalue u;
  // Parse errors are ignored on purpose: u is printed either way, but only a successful parse is
  // reduced.
  if (!parseexpression(ctx, &u, text, nullptr, nullptr))
    normalizeunit(ctx, &u);
  printunitvalue(sess.settings.number, out, &u);
  releaseunit(&u);
}

int convertbyfunction(const session &sess, outputsink &out, const char *havetext, unitvalue *have,
                      funcentry *fn) {
  evalcontext &ctx = sessioncontext(sess);
  const displaysettings &disp = sess.settings.display;
  const numberformat &num = sess.settings.number;
  unitvalue given;
  resetunit(&given);
  // evaluatefunction replaces have, so this copy keeps the original value for the conformability
  // display. Both exits release it.
  copyunitvalue(&given, have);
  int err = evaluatefunction(ctx, 1, &have, fn, 1, 0);
  if (!err)
    err = normalizeunit(ctx, have);
  if (!err) {
    // The result is the argument that fn needs to produce havetext, so the verbose layout reads
    // "havetext = fn(result)".
    if (disp.verbose == 2)
      out.printf("\t%s = %s(", havetext, fn->name);
    else if (disp.verbose == 1)
      out.putchar('\t');
    printunitvalue(num, out, have);
    if (disp.verbose == 2)
      out.putchar(')');
    out.putchar('\n');
    releaseunit(&given);
    return 0;
  }
  if (err == ERR_ARGDIMENSION) {
    out.puts("conformability error");
    // A table has one units text; a function uses that of its first inverse parameter. Null means
    // that no units were declared, and the message then ends without naming any.
    const char *units = fn->istable() ? fn->tableunits : fn->inverse.units.empty() ? nullptr : fn->inverse.units[0];
    if (!units) {
      out.putchar('\n');
    } else {
      // An empty units text stands for a dimensionless argument and is shown as 1.
      if (!*units)
        units = "1";
      out.printf(": conversion requires dimensions of '%s'\n", units);
      if (disp.verbose == 2)
        out.printf("\t%s = ", havetext);
      else if (disp.verbose == 1)
        out.putchar('\t');
      printunitvalue(num, out, &given);
      if (disp.verbose == 2)
        out.printf("\n\t%s = ", units);
      else
        out.puts(disp.verbose == 1 ? "\n\t" : "\n");
      printunitstext(sess, out, units);
      out.putchar('\n');
    }
  } else if (err == ERR_OUTSIDEDOMAIN) {
    out.printf("Value '%s' is not in the function's range\n", havetext);
  } else if (err == ERR_INVERSEMISSING) {
    out.printf("Inverse of the function '%s' is not defined\n", fn->name);
  } else {
    // Any other code, including a failure of normalizeunit on the result, ends up here.
    out.puts("Function evaluation error (bad function definition)\n");
  }
  releaseunit(&given);
  return 1;
}

void describefunction(const session &sess, outputsink &out, const funcentry *fn, int inverse) {
  if (fn->istable()) {
    printtable(sess.settings.display, sess.settings.number, out, fn, inverse);
    return;
  }
  out.printf("%s%s%s", sess.settings.display.definitionprefix, inverse ? "~" : "", fn->name);
  printfunctype(sess, out, inverse ? &fn->inverse : &fn->forward);
}

// " * U" for a units text that begins with a number, else " U".
static void printunitsafter(outputsink &out, const char *units) {
  out.printf(beginswithnumber(units) ? " * %s" : " %s", units);
}

void printfunctype(const session &sess, outputsink &out, const functype *type) {
  const numberformat &num = sess.settings.number;
  if (!type->definition) {
    out.puts(" is undefined\n");
    return;
  }
  out.putchar('(');
  for (int i = 0; i < type->nparams; i++)
    out.printf("%s%s", i ? "," : "", type->params[i]);
  out.printf(") = %s", type->definition);
  // The indent is the display width of the prefix, so the parameter lines start under the
  // function's name.
  int indent = strwidth(sess.settings.display.definitionprefix);
  for (int i = 0; i < type->nparams; i++) {
    const char *units = type->units.empty() ? nullptr : type->units[i];
    const interval &range = type->domains[i];
    bool dimensioned = false;
    bool shown = false;
    if (units) {
      unitvalue u;
      // True when the units do not parse or do not reduce to a pure number. u.factor is read below
      // only when both calls succeeded.
      dimensioned = parseexpression(sessioncontext(sess), &u, units, nullptr, nullptr) ||
                    unittonumber(sessioncontext(sess), &u);
      // Units that reduce to exactly 1 are left out after a bound; a pure number other than 1 is
      // still shown.
      shown = dimensioned || u.factor != 1;
      releaseunit(&u);
    }
    bool minfinite = std::isfinite(range.min);
    bool maxfinite = std::isfinite(range.max);
    if (minfinite || maxfinite) {
      out.printf("\n%*sdefined for ", indent, "");
      // Two finite bounds put the parameter in the middle, as in "0 <= x < 10". With one bound the
      // parameter comes first, so a closed lower bound of 0 reads "x >= 0".
      if (minfinite && maxfinite) {
        out.number(range.min, num.format);
        if (shown)
          printunitsafter(out, units);
        out.puts(range.minopen ? " < " : " <= ");
      }
      out.puts(type->params[i]);
      // Here only the minimum is finite, as the enclosing test rules out two infinite bounds.
      if (!maxfinite) {
        out.puts(range.minopen ? " > " : " >= ");
        out.number(range.min, num.format);
      } else {
        out.puts(range.maxopen ? " < " : " <= ");
        out.number(range.max, num.format);
      }
      if (shown)
        printunitsafter(out, units);
      if (!units)
        out.puts(" (any units)");
    } else if (units) {
      out.printf("\n%*s", indent, "");
      if (dimensioned)
        out.printf("%s has units %s", type->params[i], units);
      else
        out.printf("%s is dimensionless", type->params[i]);
    }
  }
  out.putchar('\n');
}

void printtable(const displaysettings &disp, const numberformat &num, outputsink &out,
                const funcentry *fn, int inverse) {
  out.printf("%sinterpolated table with points\n", disp.definitionprefix);
  // The wide lead is used at verbose 1 and 2; at 0 the points start at the left margin.
  const char *lead = disp.verbose > 0 ? "\t\t    " : "";
  if (!inverse) {
    for (int i = 0; i < fn->npoints(); i++) {
      out.printf("%s%s(", lead, fn->name);
      out.number(fn->points[i].x, num.format);
      out.puts(") = ");
      out.number(fn->points[i].y, num.format);
      printunitsafter(out, fn->tableunits);
      out.putchar('\n');
    }
    return;
  }
  // The inverse listing runs from low y to high y, judged by the two end points. Equal ends keep
  // the stored order. The table must hold at least one point, since points[0] is read before the
  // loop.
  bool ascending = !(fn->points[0].y > fn->points[fn->npoints() - 1].y);
  for (int k = 0; k < fn->npoints(); k++) {
    // For y values 9, 5, 1 ascending is false, so k = 0 picks index 2 and the lines come out as 1,
    // 5, 9.
    const tablepoint &point = fn->points[ascending ? k : fn->npoints() - 1 - k];
    out.printf("%s~%s(", lead, fn->name);
    out.number(point.y, num.format);
    // The units follow y inside the parentheses, because in the inverse direction y is the
    // argument.
    printunitsafter(out, fn->tableunits);
    out.puts(") = ");
    out.number(point.x, num.format);
    out.putchar('\n');
  }
}
