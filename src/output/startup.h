// startup.h: the fixed first steps of a start-up in their order, and the
// reading of the data files into a database, for every program that embeds
// the engine (fuzzers, benchmarks, tests).
#pragma once

#include <cstdio>

struct database;
struct session;

// The settings and locale set up before any reading: the default settings
// of sess,
// the program's name, the locale (with LC_ALL set to C.UTF-8 first when
// utf8 is set and the environment does not set it) and the default number
// format.
void startup(session &sess, const char *name, bool utf8 = false);

// Reads the data files of the null-terminated list into db in order, each
// with its includes, messages going to errfile; the counters (any may be
// null) are added to.  0 when every file read cleanly, else the result of
// the first that did not; the reading stops at ERR_FILEOPEN or ERR_NOMEMORY.
int readstartfiles(database &db, const char *const *files, FILE *errfile, int *units,
                   int *prefixes, int *functions);
