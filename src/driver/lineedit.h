// lineedit.h: line editing, history and completion at a terminal, through
// libedit's readline interface; a build without libedit reads plain lines.
#pragma once

struct evalcontext;

// Whether this build edits lines (it was built with libedit).
bool lineeditavailable();

// Prepares editing: Tab completes names of ctx (assist/complete.h) and up to 1000
// lines of history are kept, loaded from historyfile when it is given (a
// missing file is an empty history).  Null means no history file: nothing
// is read and nothing will be written.  Call once, before lineeditread.
void lineeditstart(const evalcontext &ctx, const char *historyfile);

// Shows prompt and reads one edited line: a malloc'd text without its
// newline, which the caller frees, or null at end of input.  A line that is
// not blank and differs from the one typed before at the same prompt joins
// the history; Up brings back the lines typed at this prompt first, then
// those of other prompts and of the history file.
//
// Ctrl-C while a line is being typed ends that line: "^C" is shown after
// it, the line is thrown away, and the result is an empty text for which
// lineeditinterrupted() is true.  Only while this function waits for input
// does SIGINT mean that; the handler that was installed before is put back
// before it returns, so at other times Ctrl-C acts as it did before.
char *lineeditread(const char *prompt);

// Whether the latest lineeditread ended with Ctrl-C.
bool lineeditinterrupted();

// Writes the history to the file given to lineeditstart, if one was given.
// Later calls do nothing, so it may be both registered with atexit and
// called directly.
void lineeditstop();
