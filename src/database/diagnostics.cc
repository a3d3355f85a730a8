// diagnostics.cc: how the data-file readers report a bad line.
#include "database/diagnostics.h"

#include <cstdarg>

#include "algebra/unitvalue.h"
#include "common/alloc.h"

void diagnose(FILE *errfile, const char *format, ...) {
  if (!errfile)
    return;
  va_list args;
  va_start(args, format);
  vprintmessage(errfile, format, args);
  va_end(args);
}

int refuse(FILE *errfile, const char *format, ...) {
  if (errfile) {
    va_list args;
    va_start(args, format);
    vprintmessage(errfile, format, args);
    va_end(args);
  }
  return ERR_FILEERRORS;
}
