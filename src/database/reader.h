// reader.h: reading units data files: logical lines, directives and the
// hand-off of definition lines.
#pragma once

#include <cstdio>

const int MAXINCLUDEDEPTH = 5;

// The text that the data files put before the prompts, or null.
extern char *promptprefix;

// Reads one data file and the files it includes.  0, ERR_FILEOPEN,
// ERR_FILEERRORS or ERR_NOMEMORY.  The counters (any may be null) receive the
// numbers of new units, prefixes and functions.
int readunits(const char *filename, FILE *errfile, int *unitcount,
              int *prefixcount, int *funccount, int depth);

// Reads one logical line (backslash-newline joins lines) into buffer of size
// bytes, adding the physical lines read to *linenum.  Null at end of input.
char *readlogicalline(char *buffer, int size, FILE *stream, int *linenum);

// readlogicalline into a heap buffer that grows by 100 bytes until the whole
// line fits; a continued read of one physical line counts once.
char *readwholeline(char **buffer, int *size, FILE *stream, int *linenum);
