// sink.h: where displays write: the screen and, when one is open, the log
// file, which receives exactly the bytes the screen does.
#pragma once

#include <cstdio>

struct outputsink {
  FILE *screen;
  FILE *log;  // null: the screen only

  int printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void puts(const char *text);
  void putchar(int c);
  // A number in the printf conversion format.
  void number(double value, const char *format);

  // The same screen without the log.
  outputsink screenonly() const { return outputsink{screen, nullptr}; }
};

// Standard output, and the log file when one is open.
outputsink standardsink();
