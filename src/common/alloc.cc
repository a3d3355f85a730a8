// alloc.cc: allocation and text helpers that end the program when memory runs out.
#include "common/alloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Process-wide: the name the process was started by, set once at start-up.
const char *progname = "quorvex";

// Uses progname as it stands at the call, so a failure before start-up sets it shows the default
// name.
void reportallocationfailure(const char *tag) {
  fprintf(stderr, "%s: memory allocation error %s\n", progname, tag);
}

void allocationfailure(const char *tag) {
  reportallocationfailure(tag);
  exit(1);
}

// A new-handler takes no arguments, hence the fixed tag. It must not simply return: operator new
// would call it and retry without end.
static void newfailed() {
  allocationfailure("(new)");
}

void installnewhandler() {
  std::set_new_handler(newfailed);
}

void *mustalloc(size_t size, const char *tag) {
  // malloc(0) may return null, which would pass for a failure, so a zero size asks for one byte.
  void *block = malloc(size ? size : 1);
  if (!block)
    allocationfailure(tag);
  return block;
}

char *dupstr(const char *text, const char *tag) {
  size_t len = strlen(text);
  // The copy comes from malloc, so it is released with free, not delete.
  char *copy = static_cast<char *>(malloc(len + 1));
  if (!copy)
    allocationfailure(tag ? tag : "(dupstr)");
  memcpy(copy, text, len + 1);
  return copy;
}

char *dupnstr(const char *text, size_t n, const char *tag) {
  char *copy = static_cast<char *>(malloc(n + 1));
  if (!copy)
    allocationfailure(tag ? tag : "(dupnstr)");
  // Copies exactly n bytes without stopping at a NUL, so text must have n readable bytes but needs
  // no terminator.
  memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

// Drops a space that another space follows, so the last of each run stays, also at either end.
std::string squeezeblanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++)
    if (!(text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' '))
      out += text[i];
  return out;
}

void trimspaces(char *text) {
  char *start = text;
  while (*start == ' ')
    start++;
  size_t len = strlen(start);
  while (len > 0 && start[len - 1] == ' ')
    len--;
  // Source and target overlap, which memcpy does not allow. For a text of spaces only, len is 0
  // and the result is empty.
  memmove(text, start, len);
  text[len] = 0;
}

void vprintmessage(FILE *stream, const char *format, va_list args) {
  va_list copy;
  // vsnprintf uses up its argument list, so the measuring pass works on a copy and args stays
  // fresh for the second.
  va_copy(copy, args);
  int len = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (len < 0)
    return;
  std::string text(static_cast<size_t>(len) + 1, '\0');
  vsnprintf(&text[0], text.size(), format, args);
  text.resize(static_cast<size_t>(len));
  // The message goes out in one piece: one write on an unbuffered stream.
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    // Where char is signed, bytes from 128 up would be negative; as unsigned they pass unchanged,
    // while ESC (27) becomes \x1b and a tab \x09.
    unsigned char byte = static_cast<unsigned char>(c);
    if ((byte > 0 && byte < 32 && c != '\n') || byte == 127) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\x%02x", byte);
      shown += escape;
    } else {
      shown += c;
    }
  }
  fwrite(shown.data(), 1, shown.size(), stream);
}

void printmessage(FILE *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vprintmessage(stream, format, args);
  va_end(args);
}
