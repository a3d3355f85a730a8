// reader.h: reading units data files: logical lines, directives and the
// hand-off of definition lines.
#pragma once

#include <cstdio>
#include <string>

const int MAXINCLUDEDEPTH = 5;

// At most this many files are read for one file of the start-up list,
// itself and its includes counted.
const int MAXFILESREAD = 1000;

// The text that the data files put before the prompts, or null.
extern char *promptprefix;

// Reads one data file and the files it includes.  0, ERR_FILEOPEN,
// ERR_FILEERRORS or ERR_NOMEMORY.  The counters (any may be null) receive the
// numbers of new units, prefixes and functions.
int readunits(const char *filename, FILE *errfile, int *unitcount,
              int *prefixcount, int *funccount, int depth);

// A logical line may hold at most this many bytes.
const size_t MAXLINELENGTH = 64 * 1024 * 1024;

enum linestatus { LINE_READ, LINE_END, LINE_TOOLONG };

// Reads one logical line into line: physical lines joined where one ends in
// a backslash and a newline (both removed), "\r\n" read as "\n", the final
// newline kept, NUL bytes kept as they are.  Adds the physical lines read to
// *linenum.  LINE_END when the stream ended before anything was read;
// LINE_TOOLONG when the line reached MAXLINELENGTH bytes: line holds them,
// and the rest of that physical line is still to be read.
linestatus readlogicalline(FILE *stream, std::string &line, int *linenum);
