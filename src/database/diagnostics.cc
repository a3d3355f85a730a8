// diagnostics.cc: how the data-file readers report a bad line.
#include "database/diagnostics.h"

#include <cstdarg>

#include "algebra/unitvalue.h"
#include "common/alloc.h"

// Taking a va_list lets both variadic functions below share this one test for a null stream.
void vdiagnose(FILE *errfile, const char *format, va_list args) {
  if (errfile)
    vprintmessage(errfile, format, args);
}

void diagnose(FILE *errfile, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vdiagnose(errfile, format, args);
  va_end(args);
}

// The code is returned even when errfile is null and nothing was printed.
int refuse(FILE *errfile, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vdiagnose(errfile, format, args);
  va_end(args);
  return ERR_FILEERRORS;
}
