// evaluate.h: parsing and reducing typed input, with the error display.
#pragma once

#include "algebra/unitvalue.h"

// Parses and reduces text into u (an empty or released value).  0, or 1
// after printing the error; col is the screen column where text begins, or
// negative for no caret.
int evaluateinput(unitvalue *u, const char *text, int col);

// n blanks and a caret line; nothing for negative n.
void printcaret(int col);
