// definitions.h: unit, prefix and unit-list definitions, and the name check
// shared by every kind of definition.
#pragma once

#include <cstdio>

// 0 when name may be defined; nonzero after printing why not.
int checkunitname(const char *name, int line, const char *file, FILE *errfile);

// Each returns 0 when stored, ERR_FILEERRORS when refused.
int newunit(const char *name, const char *definition, int *count, int line,
            const char *file, FILE *errfile, int redefine,
            int allowunderscore);
int newprefix(char *name, const char *definition, int *count, int line,
              const char *file, FILE *errfile, int redefine);
int newalias(const char *name, const char *definition, int line,
             const char *file, FILE *errfile);
