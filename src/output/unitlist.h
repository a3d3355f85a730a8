// unitlist.h: conversion to unit lists such as ft;in, and named unit lists.
#pragma once

#include "algebra/unitvalue.h"
#include "output/session.h"
#include "output/sink.h"

#include <string>
#include <vector>

struct unitlistentry;

// Caret column that makes validateunitlist silent.
const int SILENTCHECK = -2;

// 0 when the list is usable, 1 after an error (printed unless col is
// SILENTCHECK).
int validateunitlist(const session &sess, char *list, int col);
// The same, with the error written to screen (standard output above).
int validateunitlist(const session &sess, outputsink &screen, char *list, int col);

// Trims text; a unit-list name is replaced by the list's definition.  1
// (after a message) when that definition holds errors.
int replacealias(const session &sess, std::string &text);
int replacealias(const session &sess, outputsink &screen, std::string &text);

// What went wrong in a conversion to a unit list.
enum unitlistfault {
  LISTOK,
  LISTNOTFINITE,       // the quantity is infinite or undefined
  LISTPARSE,           // an element does not parse
  LISTREDUCE,          // an element does not reduce
  LISTNONCONFORMABLE,  // the first element does not conform to the quantity
  LISTROUNDING,        // the unit to round to does not evaluate
  LISTTOOLARGE,        // a count too large for a double
};

// One element computed: its trimmed text (in the list, or the element
// before it for an empty last one) and its count, always positive or zero.
struct unitlistpart {
  const char *unit;
  double shown;
  bool atlimit;  // the count reaches the digits the input carries
};

// The numbers of a conversion to a unit list, before anything is shown.
struct unitlistvalue {
  unitlistfault fault = LISTOK;
  int err = 0;                    // LISTPARSE, LISTREDUCE: the error code
  const char *message = nullptr;  // and its message
  const char *faulttext = nullptr;  // the element at fault
  bool begun = false;  // the first element passed its checks
  bool negative = false;
  // The elements computed, in the list's order; those after the remainder
  // ran out are left out.
  std::vector<unitlistpart> parts;
  double adjustment = 0;  // rounding moved the value up (> 0) or down (< 0)
  std::string roundedto;  // the unit rounded to
  std::string rounding;   // the last element as given, when rounding
  std::string lastunit;   // shown after 0 when no count is
};

// The counts of have in the list's units (list is cut up in the process and
// must outlive the result); no output.
unitlistvalue computeunitlist(const session &sess, const unitvalue *have, char *list);
// Shows v, the conversion of have to a list; 0, or 1 after the error display
// (the screen only).
int printunitlist(const session &sess, outputsink &out, char *havetext, const unitvalue *have,
                  const unitlistvalue &v);

// Shows have as a sum over the list's units; 0, or 1 after an error display.
int convertunitlist(const session &sess, outputsink &out, char *havetext, const unitvalue *have,
                    char *list);
// The same; values (when not null) receives the value of each element
// computed, signed, in the list's order (elements after the remainder ran
// out are not computed: they are zero).  Errors go to out's screen only.
int convertunitlist(const session &sess, outputsink &out, char *havetext, const unitvalue *have,
                    char *list, std::vector<double> *values);

// "unit list, " and the list's definition.
void describeunitlist(const displaysettings &disp, outputsink &out, const unitlistentry *entry);
