// variables.h: runtime variables defined at the "You have" prompt.
#pragma once

#include "output/session.h"
#include "output/sink.h"

// 1 when line was a variable definition and has been handled, else 0.  An
// invalid name is told on out's screen; a definition kept goes to its log.
// col is the screen column where line begins, or negative for errors
// without a caret ("Error in '...': ").
int definevariable(const session &sess, outputsink &out, char *line, int col);
