// functions.h: the built-in functions, evaluation of defined functions and
// tables, and the parameter bindings (algebra/context.h) the lexer consults.
#pragma once

#include "algebra/context.h"
#include "algebra/unitvalue.h"
#include "core/settings.h"

struct funcentry;

// Kinds of built-in function.
enum {
  BUILTIN_PLAIN = 0,    // number to number
  BUILTIN_ANGLEIN = 1,  // angle (radians) to number
  BUILTIN_ANGLEOUT = 2, // number to angle in radians
  BUILTIN_INTEGER = 3   // non-negative integer to number
};

struct builtinfunc {
  const char *name;
  double (*compute)(double);
  int kind;
};

// The row named name, or null; the first row of that name wins.
const builtinfunc *findbuiltin(const char *name);

// Applies a built-in function to u in place.
int funcunit(evalcontext &ctx, unitvalue *u, const builtinfunc *fn);

// Evaluates a defined function or table on n arguments, forward (inverse 0)
// or inverse (1); the result replaces args[0].
int evaluatefunction(evalcontext &ctx, int n, unitvalue **args, funcentry *fn, int inverse,
                     int allerrors);

// The bound value of a parameter name, or null.
const unitvalue *findparameter(const evalcontext &ctx, const char *name);
