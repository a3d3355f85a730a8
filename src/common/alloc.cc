// alloc.cc: allocation and text helpers that end the program when memory runs out.
#include "common/alloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char *progname = "quorvex";

void allocationfailure(const char *tag) {
  fprintf(stderr, "%s: memory allocation error %s\n", progname, tag);
  exit(1);
}

void *mustalloc(size_t size, const char *tag) {
  void *block = malloc(size ? size : 1);
  if (!block)
    allocationfailure(tag);
  return block;
}

char *dupstr(const char *text, const char *tag) {
  size_t len = strlen(text);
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
  memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

void growbuffer(char **buffer, int *size) {
  int oldsize = *buffer ? *size : 0;
  int newsize = *size + 100;
  char *grown = static_cast<char *>(realloc(*buffer, newsize));
  if (!grown) {
    fprintf(stderr, "%s: memory allocation error (growbuffer)\n", progname);
    exit(1);
  }
  if (oldsize == 0)
    grown[0] = 0;
  *buffer = grown;
  *size = newsize;
}

void vbufprintf(char **buffer, size_t *size, const char *format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int newlen = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (newlen < 0)
    return;
  char *text = static_cast<char *>(mustalloc(newlen + 1, "(vbufprintf)"));
  vsnprintf(text, newlen + 1, format, args);
  size_t oldlen = *buffer ? strlen(*buffer) : 0;
  if (!*buffer || oldlen + newlen + 1 > *size) {
    size_t newsize = static_cast<size_t>(1.5 * (oldlen + newlen)) + 1;
    char *grown = static_cast<char *>(realloc(*buffer, newsize));
    if (!grown) {
      fprintf(stderr, "%s (vbufprintf): memory allocation error\n", progname);
      exit(1);
    }
    if (!*buffer)
      grown[0] = 0;
    *buffer = grown;
    *size = newsize;
  }
  memcpy(*buffer + oldlen, text, newlen + 1);
  free(text);
}

void bufprintf(char **buffer, size_t *size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vbufprintf(buffer, size, format, args);
  va_end(args);
}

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
  memmove(text, start, len);
  text[len] = 0;
}
