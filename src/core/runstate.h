// runstate.h: the process-wide facts of one run that layers below the
// driver read: the open log, whether the run is interactive, and the pager.
#pragma once

#include <cstdio>
#include <string>

extern FILE *logfile;          // open log, or null
extern int interactive;        // no expression was given on the command line
extern const char *pager;      // PAGER, or "more"

// The date of the exchange rates read at start-up ("YYYY-MM-DD"), or "" when
// no currency file was read.
extern std::string currencyrates;
