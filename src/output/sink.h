// sink.h: where the program writes its answers: the screen and, when one is
// open, the log file, which receives the bytes the screen does.  Errors and
// notes for the person go to the screen alone; the log's own records (what
// was typed, the variables defined, the commands run) go to the log alone.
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

  // An error or note for the person at the screen: never logged.
  int error(const char *format, ...) __attribute__((format(printf, 2, 3)));

  // The log's own records; nothing without a log.
  // "From: " and the line typed at the first prompt.
  void logfrom(const char *line, const char *comment);
  // "To:   " and the line typed at the second, runs of spaces as one.
  void logto(const char *text, const char *comment);
  // A line that held only a comment.
  void logcomment(const char *comment);
  // "Var:  " and a variable's whole definition.
  void logvariable(const char *definition);
  // A command as run.
  void logcommand(const char *command);

  // The same screen without the log.
  outputsink screenonly() const { return outputsink{screen, nullptr}; }
};

struct session;

// Standard output, and the session's log file when one is open.
outputsink standardsink(const session &sess);
