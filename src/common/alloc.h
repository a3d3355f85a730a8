// alloc.h: allocation and text helpers shared by every subsystem.  Running out
// of memory is fatal: each helper prints the allocation message and exits 1.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

// The program name that begins most diagnostics; main sets it at start-up.
extern const char *progname;

// Prints "<progname>: memory allocation error <tag>" and exits with status 1.
[[noreturn]] void allocationfailure(const char *tag);

// Allocates size bytes; never returns null.
void *mustalloc(size_t size, const char *tag);

// A new copy of text; a null tag prints "(dupstr)".
char *dupstr(const char *text, const char *tag);

// A new text of the first n bytes of text; a null tag prints "(dupnstr)".
char *dupnstr(const char *text, size_t n, const char *tag);

// Grows a heap text buffer by 100 bytes (a null buffer or size 0 gets size + 100).
void growbuffer(char **buffer, int *size);

// Appends printf-formatted text to a heap buffer of *size bytes, growing it
// to 1.5 times the old and new lengths plus 1 when they do not fit.
void vbufprintf(char **buffer, size_t *size, const char *format, va_list args);
void bufprintf(char **buffer, size_t *size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// Removes leading and trailing spaces (only the space character) in place.
void trimspaces(char *text);

// text with every run of spaces reduced to one space.
std::string squeezeblanks(std::string_view text);
