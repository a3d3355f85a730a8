// alloc.h: allocation and text helpers shared by every subsystem.  Running out
// of memory is fatal: every allocation failure, those of new and of the
// standard containers included, goes through allocationfailure.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// The program name that begins most diagnostics; main sets it at start-up.
extern const char *progname;

// Prints "<progname>: memory allocation error <tag>" on standard error.
void reportallocationfailure(const char *tag);

// reportallocationfailure, then exit with status 1.
[[noreturn]] void allocationfailure(const char *tag);

// Makes a failing new (and so every std::string and std::vector) end the
// program through allocationfailure, tagged "(new)".
void installnewhandler();

// Allocates size bytes; never returns null.
void *mustalloc(size_t size, const char *tag);

// A new copy of text; a null tag prints "(dupstr)".
char *dupstr(const char *text, const char *tag);

// A new text of the first n bytes of text; a null tag prints "(dupnstr)".
char *dupnstr(const char *text, size_t n, const char *tag);

// Writes a printf-formatted message to stream with every control character
// but the newline (and the NUL of a "%c" given 0) shown as \xHH, so that
// file names and other text from outside cannot send escape sequences to
// the terminal.
void printmessage(FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
void vprintmessage(FILE *stream, const char *format, va_list args);

// Removes leading and trailing spaces (only the space character) in place.
void trimspaces(char *text);

// text with every run of spaces reduced to one space.
std::string squeezeblanks(std::string_view text);
