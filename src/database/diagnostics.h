// diagnostics.h: how the data-file readers report a bad line.
#pragma once

#include <cstdarg>
#include <cstdio>

// Prints the message to errfile when there is one; nothing otherwise.
void diagnose(FILE *errfile, const char *format, ...) __attribute__((format(printf, 2, 3)));
void vdiagnose(FILE *errfile, const char *format, va_list args);

// diagnose, then ERR_FILEERRORS: the line was refused.
int refuse(FILE *errfile, const char *format, ...) __attribute__((format(printf, 2, 3)));
