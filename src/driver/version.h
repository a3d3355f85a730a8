// version.h: the version and information report.
#pragma once

#include <string>

#include "output/sink.h"

extern const char *const VERSION;  // "2.26"

// The report for -V, -I and the info command, on out; the searches it
// traces write their steps to standard output, so out's screen is that.
// Its detail follows verbose (0 to 2).  firstdatafile (or null) is where the locale map search looks
// besides its usual places, until the report's own search for the main data
// file (at verbose 2) finds another.  Returns 1 with *found set to what that
// search gave ("" for none), which the caller makes its first data file; 0
// when there was no such search.
int versioninfo(outputsink &out, int verbose, const char *firstdatafile, std::string *found);
