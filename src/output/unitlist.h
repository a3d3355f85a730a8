// unitlist.h: conversion to unit lists such as ft;in, and named unit lists.
#pragma once

#include "algebra/unitvalue.h"
#include "output/sink.h"

#include <string>
#include <vector>

struct unitlistentry;

// Caret column that makes validateunitlist silent.
const int SILENTCHECK = -2;

// 0 when the list is usable, 1 after an error (printed unless col is
// SILENTCHECK).
int validateunitlist(char *list, int col);
// The same, with the error written to screen (standard output above).
int validateunitlist(outputsink &screen, char *list, int col);

// Trims text; a unit-list name is replaced by the list's definition.  1
// (after a message) when that definition holds errors.
int replacealias(std::string &text);
int replacealias(outputsink &screen, std::string &text);

// Shows have as a sum over the list's units; 0, or 1 after an error display.
int convertunitlist(outputsink &out, char *havetext, const unitvalue *have, char *list);
// The same; values (when not null) receives the value of each element
// computed, signed, in the list's order (elements after the remainder ran
// out are not computed: they are zero).  Errors go to out's screen only.
int convertunitlist(outputsink &out, char *havetext, const unitvalue *have, char *list,
                    std::vector<double> *values);

// "unit list, " and the list's definition.
void describeunitlist(outputsink &out, const unitlistentry *entry);
