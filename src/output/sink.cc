// sink.cc: where the program writes: the screen and, when one is open, the
// log.
#include "output/sink.h"

#include <cstdarg>

#include "common/alloc.h"

#include "output/numformat.h"
#include "output/session.h"

// Sends output to the screen and repeats it in the log when one is open. The general writers give
// both streams the same text, while error reaches the screen alone and the log methods the log
// alone, doing nothing when it is null. The count printf returns is the screen's.
int outputsink::printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int count;
  if (log) {
    va_list copy;
    // The first vfprintf uses up args, so the log's copy must be taken before it.
    va_copy(copy, args);
    count = vfprintf(screen, format, args);
    vfprintf(log, format, copy);
    va_end(copy);
  } else {
    count = vfprintf(screen, format, args);
  }
  va_end(args);
  return count;
}

int outputsink::error(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int count = vfprintf(screen, format, args);
  va_end(args);
  return count;
}

void outputsink::logfrom(const char *line, const char *comment) {
  if (!log)
    return;
  if (comment)
    fprintf(log, "From: %s\t#%s\n", line, comment);
  else
    fprintf(log, "From: %s\n", line);
}

void outputsink::logto(const char *text, const char *comment) {
  if (!log)
    return;
  fprintf(log, "To:   %s", squeezeblanks(text).c_str());
  if (comment)
    fprintf(log, "\t#%s", comment);
  // The newline waits until here because the tab and comment are optional.
  putc('\n', log);
}

void outputsink::logcomment(const char *comment) {
  if (log)
    fprintf(log, "#%s\n", comment);
}

void outputsink::logvariable(const char *definition) {
  if (log)
    fprintf(log, "Var:  %s\n", definition);
}

void outputsink::logcommand(const char *command) {
  if (log)
    fprintf(log, "%s\n", command);
}

void outputsink::puts(const char *text) {
  fputs(text, screen);
  if (log)
    fputs(text, log);
}

void outputsink::putchar(int c) {
  putc(c, screen);
  if (log)
    putc(c, log);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void outputsink::number(double value, const char *format) {
  char text[64];
  int len = formatnumber(text, sizeof text, value, format);
  // The length is that of the whole number, so 64 or more means text was cut: "%400.1f" of 7 gives
  // 400 and is printed directly below.
  if (len >= 0 && static_cast<size_t>(len) < sizeof text) {
    fwrite(text, 1, static_cast<size_t>(len), screen);
    if (log)
      fwrite(text, 1, static_cast<size_t>(len), log);
    return;
  }
  fprintf(screen, format, value);
  if (log)
    fprintf(log, format, value);
}
#pragma GCC diagnostic pop

// With a null sess.log the sink writes to standard output only.
outputsink standardsink(const session &sess) {
  return outputsink{stdout, sess.log};
}
