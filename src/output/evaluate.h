// evaluate.h: parsing and reducing typed input, with the error display.
#pragma once

#include "algebra/unitvalue.h"
#include "output/session.h"
#include "output/sink.h"

// Parses and reduces text into u (an empty or released value).  0, or 1
// after printing the error; col is the screen column where text begins, or
// negative for no caret.
int evaluateinput(const session &sess, unitvalue *u, const char *text, int col);
// The same, with the error written to screen (standard output above).
int evaluateinput(const session &sess, outputsink &screen, unitvalue *u, const char *text, int col);

// Standard output without the log: where error displays go.
outputsink screensink();

// When name is a currency and no exchange rates were read, the line that
// says how to fetch them.
void printcurrencyhint(const session &sess, const char *name);
void printcurrencyhint(const session &sess, outputsink &screen, const char *name);

// n blanks and a caret line; nothing for negative n.
void printcaret(int col);
void printcaret(outputsink &screen, int col);
