// functions.h: nonlinear function and table definitions from data files, and
// the copying and releasing of their records.
#pragma once

#include <cstdio>

struct database;
struct funcentry;
struct functype;
struct interval;

const int MAXFUNCPARAMS = 20;

// Each returns 0 when stored, ERR_FILEERRORS when refused; newtable may also
// return ERR_NOMEMORY.  name is the first word of the line, holding '(' for a
// function and '[' for a table; name and definition are changed in place.
int newfunction(database &db, char *name, char *definition, int *count, int line,
                const char *file, FILE *errfile, int redefine);
int newtable(database &db, char *name, char *definition, int *count, int line,
             const char *file, FILE *errfile, int redefine);

// Makes name a copy of the function or table named by other ("NAME() OTHER").
// 0 when stored, ERR_FILEERRORS when refused.  other is changed in place.
int copyfunction(database &db, char *name, char *other, int *count, int line,
                 const char *file, FILE *errfile, int redefine);


// Reads "[U1,U2,...;OUT]" into units (nparams slots, left alone beyond the
// pieces given) and *out; "*" gives null.  The texts are cut in place from
// text.  The position after ']', or null after a message.
char *parsefuncunits(int nparams, char *text, char **units, char **out,
                     const char *name, int line, const char *file,
                     FILE *errfile);

// Reads one interval such as "(0,]" into *result.  Every failure prints a
// message and adds 1 to *errcount; the position to continue from is always
// returned.  keyword ("domain=" or "range=") names the value in messages.
char *parseinterval(char *text, interval *result, const char *name, int line,
                    const char *file, FILE *errfile, int *errcount,
                    const char *keyword);

// Empties what an entry holds; the entry, its name and its place remain.
void clearfuncentry(funcentry *entry);

// The one way a function or table entry is found or made: the existing entry
// of that name, emptied (with the redefinition message under the database
// check unless redefine is set; kind names it, "function" or "unit"), or a
// new one at the head of its chain, counted in *count.
funcentry *claimfunction(database &db, const char *name, int *count, int line, const char *file,
                         FILE *errfile, int redefine, const char *kind);

// While an image hands its definitions over, a silent definition (no
// errfile) of kind 'f' (a function or copy line) or 't' (a table line) is
// kept instead of made, and true returned; it is made, silently and in its
// reading order, when its name is first looked up or the function table is
// walked.  Otherwise false: the caller defines it now.
bool keepfunctionline(database &db, char kind, const char *word, const char *body, int line,
                      const char *file, FILE *errfile, int redefine);

// The reading order of the kept line being made, or 0.
unsigned long keptfunctionorder(const database &db);
