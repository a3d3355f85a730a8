// session.h: process-wide state of one run: the log file, the prompts, the
// previous result, the data files to read and the pager command.
#pragma once

#include <cstdio>

#include "core/settings.h"
#include "output/session.h"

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
void setprompts(const session &sess, promptsrecord *prompts);

// Opens the log file named by sess.settings.run.log into sess.log, writes its
// header and registers closelog; ends the program with status 1 when it
// cannot be written.  sess must live until the program exits.
void openlog(session &sess);

// Exit handler: closelog for the session openlog opened.
void closelog();
// Ends sess's log with a newline and closes it; nothing without a log.
void closelog(session &sess);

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
