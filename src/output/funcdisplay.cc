// funcdisplay.cc: conversion through a function or table, and the display
// of their definitions.
#include "output/funcdisplay.h"

#include "algebra/tables.h"
#include "output/display.h"
#include "output/tee.h"

int convertbyfunction(const char *, unitvalue *, funcentry *) {
  teeputs("Function evaluation error (bad function definition)\n");
  return 1;
}

void describefunction(const funcentry *fn, int inverse) {
  teeprintf("%s%s%s\n", definitionprefix, inverse ? "~" : "", fn->name);
}

void printfunctype(const functype *) {}

void printtable(const funcentry *, int) {}
