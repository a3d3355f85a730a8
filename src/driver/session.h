// session.h: process-wide state of one run: the log file, the prompts, the
// previous result, the data files to read and the pager command.
#pragma once

#include <cstdio>

#include "core/runstate.h"
#include "core/settings.h"

// The data files to read, in order, ending with a null slot.
extern char *unitsfiles[MAXUNITSFILES + 2];

struct promptsrecord {
  const char *haveprompt;
  const char *wantprompt;
  int havewidth;
  int wantwidth;
};

// The program name from argv[0]: after the last '/' or backslash, with a
// final ".exe" in any letter case dropped.  A new heap string.
char *getprogramname(const char *argv0);

// Rebuilds the prompts from quiet and the data file's prompt prefix.
void setprompts(promptsrecord *prompts);

// Opens the log file named by settings.run.log, writes its header and registers
// closelog; ends the program with status 1 when it cannot be written.
void openlog();

// Exit handler: ends the log with a newline and closes it.
void closelog();

// Writes what the log and standard output hold, the log first; called
// before every prompt, so that the log holds only whole records.
void flushoutput();

// SIGINT, SIGTERM, SIGHUP and SIGPIPE: ends the log with its newline, then
// lets the signal end the process.
void handlesignal(int sig);
void installsignalhandlers();

// Exit handler, registered first so that it runs last: a failed write of
// standard output or the log is reported, and the exit status becomes 1.
void checkoutput();
