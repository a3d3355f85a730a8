// tee.cc: output to the screen that is copied, byte for byte, to the log file.
#include "output/tee.h"

#include <cstdarg>
#include <cstdio>

#include "core/runstate.h"
#include "core/settings.h"

int teeprintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int count;
  if (logfile) {
    va_list copy;
    va_copy(copy, args);
    count = vprintf(format, args);
    vfprintf(logfile, format, copy);
    va_end(copy);
  } else {
    count = vprintf(format, args);
  }
  va_end(args);
  return count;
}

void teeputs(const char *text) {
  fputs(text, stdout);
  if (logfile)
    fputs(text, logfile);
}

void teeputchar(int c) {
  putchar(c);
  if (logfile)
    putc(c, logfile);
}

void teenumber(double value) {
  teeprintf(settings.number.format, value);
}
