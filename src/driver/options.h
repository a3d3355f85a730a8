// options.h: the command line: processargs, the usage text and its hint, the
// -U report and the pager for long texts.
#pragma once

#include <cstdio>

#include "output/session.h"
#include "output/sink.h"

// Processes the options and arguments into sess.  1 for interactive mode; 0 with
// *havetext (and *wanttext, or null) filled for one-shot mode.  Ends the
// program itself for -h, -U, -V, -I and every command-line error.
int processargs(session &sess, int argc, char **argv, char **havetext, char **wanttext);

// Writes the usage text through openpager.
void usage(session &sess);
// The usage text itself.
void writeusage(outputsink &out);

// The hint after a command-line error; exits with status 1.
[[noreturn]] void usageerror();

// The -U report: the data file's path, or "Units data file not found".
void showunitsfile(session &sess);

// The options processargs reads, as getopt takes them: the short ones, and
// the long ones ended by an entry without a name.
struct option;
const char *shortoptions();
const struct option *longoptions();

