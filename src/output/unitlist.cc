// unitlist.cc: conversion to unit lists such as ft;in, and named unit lists.
#include "output/unitlist.h"

#include <cstdio>

#include "algebra/tables.h"
#include "common/alloc.h"
#include "output/display.h"
#include "output/tee.h"

int validateunitlist(char *, int col) {
  if (col != SILENTCHECK)
    puts("Unit list not allowed");
  return 1;
}

int replacealias(char **text, int *) {
  if (*text)
    trimspaces(*text);
  return 0;
}

int convertunitlist(char *, const unitvalue *, char *) {
  return 1;
}

void describeunitlist(const unitlistentry *entry) {
  teeprintf("%sunit list, %s\n", definitionprefix, entry->definition);
}
