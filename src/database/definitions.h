// definitions.h: unit, prefix and unit-list definitions, and the name check
// shared by every kind of definition.
#pragma once

#include <cstdio>

struct database;

// 0 when name may be defined; nonzero after printing why not.
int checkunitname(const char *name, int line, const char *file, FILE *errfile);

// Each returns 0 when stored, ERR_FILEERRORS when refused.
int newunit(database &db, const char *name, const char *definition, int *count, int line,
            const char *file, FILE *errfile, int redefine,
            int allowunderscore);
int newprefix(database &db, char *name, const char *definition, int *count, int line,
              const char *file, FILE *errfile, int redefine);
int newalias(database &db, const char *name, const char *definition, int line,
             const char *file, FILE *errfile);
