// capture.cc: a memory stream that collects what the displays write.
#include "api/capture.h"

#include <cstdlib>
#include <sys/types.h>

capture::capture() : file(open_memstream(&buffer, &size)) {}

capture::~capture() {
  if (file)
    fclose(file);
  free(buffer);
}

std::string capture::text() {
  if (!file)
    return std::string();
  fflush(file);
  return std::string(buffer, size);
}

static ssize_t dropbytes(void *, const char *, size_t size) {
  return static_cast<ssize_t>(size);
}

// A stream that drops what it is given, for when no memory stream could be
// made: one per process (the calls are serialised), made at first use.
FILE *capture::discard() {
  static FILE *sink = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, dropbytes, nullptr, nullptr});
  return sink;
}
