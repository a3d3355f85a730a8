// capture.h: a memory stream that collects what the displays write, so
// that the library returns the very bytes the program prints.
#pragma once

#include <cstdio>
#include <string>

#include "output/sink.h"

class capture {
 public:
  capture();
  ~capture();
  capture(const capture &) = delete;
  capture &operator=(const capture &) = delete;

  // The stream, or a sink on it without a log; null stream when memory
  // ran out (the displays then write nowhere).
  FILE *stream() { return file; }
  outputsink sink() { return outputsink{file ? file : discard(), nullptr}; }
  // Everything written so far.
  std::string text();

  // A stream that drops what it is given.
  static FILE *discard();

 private:
  FILE *file;
  char *buffer = nullptr;
  size_t size = 0;
};
