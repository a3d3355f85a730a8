// funcdisplay.cc: conversion through a function or table, and the display
// of their definitions.
#include "output/funcdisplay.h"

#include <cmath>
#include <cstring>

#include "algebra/reduce.h"
#include "algebra/tables.h"
#include "core/settings.h"
#include "env/textwidth.h"
#include "expr/functions.h"
#include "expr/grammar.h"
#include "output/display.h"
#include "output/tee.h"

// The reduced form of a units text, or whatever the parser left of it.
static void printunitstext(const char *text) {
  unitvalue u;
  if (!parseexpression(&u, text, nullptr, nullptr))
    normalizeunit(&u);
  printunitvalue(&u);
  releaseunit(&u);
}

int convertbyfunction(const char *havetext, unitvalue *have, funcentry *fn) {
  unitvalue given;
  resetunit(&given);
  copyunitvalue(&given, have);
  int err = evaluatefunction(1, &have, fn, 1, 0);
  if (!err)
    err = normalizeunit(have);
  if (!err) {
    if (settings.display.verbose == 2)
      teeprintf("\t%s = %s(", havetext, fn->name);
    else if (settings.display.verbose == 1)
      teeputchar('\t');
    printunitvalue(have);
    if (settings.display.verbose == 2)
      teeputchar(')');
    teeputchar('\n');
    releaseunit(&given);
    return 0;
  }
  if (err == ERR_ARGDIMENSION) {
    teeputs("conformability error");
    const char *units = fn->istable() ? fn->tableunits : fn->inverse.units.empty() ? nullptr : fn->inverse.units[0];
    if (!units) {
      teeputchar('\n');
    } else {
      if (!*units)
        units = "1";
      teeprintf(": conversion requires dimensions of '%s'\n", units);
      if (settings.display.verbose == 2)
        teeprintf("\t%s = ", havetext);
      else if (settings.display.verbose == 1)
        teeputchar('\t');
      printunitvalue(&given);
      if (settings.display.verbose == 2)
        teeprintf("\n\t%s = ", units);
      else
        teeputs(settings.display.verbose == 1 ? "\n\t" : "\n");
      printunitstext(units);
      teeputchar('\n');
    }
  } else if (err == ERR_OUTSIDEDOMAIN) {
    teeprintf("Value '%s' is not in the function's range\n", havetext);
  } else if (err == ERR_INVERSEMISSING) {
    teeprintf("Inverse of the function '%s' is not defined\n", fn->name);
  } else {
    teeputs("Function evaluation error (bad function definition)\n");
  }
  releaseunit(&given);
  return 1;
}

void describefunction(const funcentry *fn, int inverse) {
  if (fn->istable()) {
    printtable(fn, inverse);
    return;
  }
  teeprintf("%s%s%s", definitionprefix, inverse ? "~" : "", fn->name);
  printfunctype(inverse ? &fn->inverse : &fn->forward);
}

// " * U" for a units text that begins with a number, else " U".
static void printunitsafter(const char *units) {
  teeprintf(beginswithnumber(units) ? " * %s" : " %s", units);
}

void printfunctype(const functype *type) {
  if (!type->definition) {
    teeputs(" is undefined\n");
    return;
  }
  teeputchar('(');
  for (int i = 0; i < type->nparams; i++)
    teeprintf("%s%s", i ? "," : "", type->params[i]);
  teeprintf(") = %s", type->definition);
  int indent = strwidth(definitionprefix);
  for (int i = 0; i < type->nparams; i++) {
    const char *units = type->units.empty() ? nullptr : type->units[i];
    const interval &range = type->domains[i];
    bool dimensioned = false;
    bool shown = false;
    if (units) {
      unitvalue u;
      dimensioned = parseexpression(&u, units, nullptr, nullptr) || unittonumber(&u);
      shown = dimensioned || u.factor != 1;
      releaseunit(&u);
    }
    bool minfinite = std::isfinite(range.min);
    bool maxfinite = std::isfinite(range.max);
    if (minfinite || maxfinite) {
      teeprintf("\n%*sdefined for ", indent, "");
      if (minfinite && maxfinite) {
        teenumber(range.min);
        if (shown)
          printunitsafter(units);
        teeputs(range.minopen ? " < " : " <= ");
      }
      teeputs(type->params[i]);
      if (!maxfinite) {
        teeputs(range.minopen ? " > " : " >= ");
        teenumber(range.min);
      } else {
        teeputs(range.maxopen ? " < " : " <= ");
        teenumber(range.max);
      }
      if (shown)
        printunitsafter(units);
      if (!units)
        teeputs(" (any units)");
    } else if (units) {
      teeprintf("\n%*s", indent, "");
      if (dimensioned)
        teeprintf("%s has units %s", type->params[i], units);
      else
        teeprintf("%s is dimensionless", type->params[i]);
    }
  }
  teeputchar('\n');
}

void printtable(const funcentry *fn, int inverse) {
  teeprintf("%sinterpolated table with points\n", definitionprefix);
  const char *lead = settings.display.verbose > 0 ? "\t\t    " : "";
  if (!inverse) {
    for (int i = 0; i < fn->npoints(); i++) {
      teeprintf("%s%s(", lead, fn->name);
      teenumber(fn->points[i].x);
      teeputs(") = ");
      teenumber(fn->points[i].y);
      printunitsafter(fn->tableunits);
      teeputchar('\n');
    }
    return;
  }
  bool ascending = !(fn->points[0].y > fn->points[fn->npoints() - 1].y);
  for (int k = 0; k < fn->npoints(); k++) {
    const tablepoint &point = fn->points[ascending ? k : fn->npoints() - 1 - k];
    teeprintf("%s~%s(", lead, fn->name);
    teenumber(point.y);
    printunitsafter(fn->tableunits);
    teeputs(") = ");
    teenumber(point.x);
    teeputchar('\n');
  }
}
