// definitions.h: unit, prefix and unit-list definitions, and the name check
// shared by every kind of definition.
#pragma once

#include <cstdio>

struct database;
struct evalcontext;

// 0 when name may be defined; nonzero after printing why not.
int checkunitname(const char *name, int line, const char *file, FILE *errfile);

// Each returns 0 when stored, ERR_FILEERRORS when refused.
int newunit(database &db, const char *name, const char *definition, int *count, int line,
            const char *file, FILE *errfile, int redefine,
            int allowunderscore);
int newprefix(database &db, char *name, const char *definition, int *count, int line,
              const char *file, FILE *errfile, int redefine);
// A runtime variable, kept in ctx: a name beginning with '_' that may name
// a unit, defined or redefined silently.  0, or ERR_FILEERRORS for a name
// refused.
int newvariable(evalcontext &ctx, const char *name, const char *definition);
int newalias(database &db, const char *name, const char *definition, int line,
             const char *file, FILE *errfile);
