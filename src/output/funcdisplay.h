// funcdisplay.h: conversion through a function or table, and the display
// of their definitions.
#pragma once

#include "algebra/unitvalue.h"
#include "output/session.h"
#include "output/sink.h"

struct funcentry;
struct functype;

// Passes have through the inverse of fn and prints the result; 0, or 1
// after an error display.  have is consumed.
int convertbyfunction(const session &sess, outputsink &out, const char *havetext, unitvalue *have,
                      funcentry *fn);

// The forward (inverse 0) or inverse (1) definition of fn.
void describefunction(const session &sess, outputsink &out, const funcentry *fn, int inverse);

// The parameter list, formula and one line per parameter.
void printfunctype(const session &sess, outputsink &out, const functype *type);

// A table's points, forward or inverse.
void printtable(const displaysettings &disp, const numberformat &num, outputsink &out,
                const funcentry *fn, int inverse);
