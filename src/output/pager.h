// pager.h: the stream for a long text: the pager when the terminal is too
// short for it, else standard output.
#pragma once

#include <cstdio>

struct session;

// The stream for a text of lines lines: a pager pipe when standard output is
// a terminal with fewer rows (the session's pager command), else stdout.
// Close it with closepager.
FILE *openpager(const session &sess, int lines);

// Closes what openpager returned (standard output stays open).
void closepager(FILE *out);
