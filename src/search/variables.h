// variables.h: runtime variables defined at the "You have" prompt.
#pragma once

// 1 when line was a variable definition and has been handled, else 0.
int definevariable(char *line, int col);
