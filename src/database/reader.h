// reader.h: reading units data files: logical lines, directives and the
// hand-off of definition lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct database;

const int MAXINCLUDEDEPTH = 5;

// At most this many files are read for one file of the start-up list,
// itself and its includes counted.
const int MAXFILESREAD = 1000;

// One function or table line as the reader handed it on, for replaying.
struct functionline {
  char kind;            // 'f' function, 't' table
  std::string name;     // the first word, without its '+'
  std::string body;     // the definition text
  int line;
  const char *file;     // the reader's copy of the file name
  int redefine;
};

// What one reading depended on and did besides filling the unit, prefix
// and unit-list tables, so that the database image (database/image.h) can
// tell when a later reading would be the same and replay it.
// One file a reading read: its name as given, the checksum
// (common/checksum.h) of the bytes read, and the stamp that may stand for
// them (empty when the file was not safely unchanged; see readwholefile in
// env/platform.h).
struct fileread {
  std::string path;
  uint64_t hash;
  uint64_t size;
  std::string stamp;
};

struct readlog {
  std::vector<fileread> files;  // every file read, in order
  // Every environment variable the reading looked at, with the value it had
  // when first looked at (before any !set of the reading).
  std::vector<std::pair<std::string, std::string>> environment;
  std::vector<bool> environmentset;  // whether each of those was set
  // What the reading did, in order: 'M' a message line, 'S' an environment
  // variable set (name, NUL, value), each as a tag, a 4-byte length and the
  // text.  Messages to the error stream are recorded by that stream.
  std::string events;
  std::vector<functionline> functions;
  std::string promptprefix;   // the text of the reading's last !prompt, "" for none
  bool unrepeatable = false;  // a file could not be read, or was no regular file: keep no image
};

// How one reading goes, besides the database it fills.  Whoever reads fills
// check, quiet and log from its session, and takes the prompt prefix back
// after; an image stands in for a whole reading and gives the same back.
struct readcontext {
  int check = 0;        // the database check: redefinitions are reported
  int quiet = 0;        // no !message lines
  FILE *log = nullptr;  // where !message lines are copied too, or null
  // The text of the last !prompt read, "" for none.
  std::string promptprefix;
  // Where the lines of !message go: standard output when null.
  FILE *messages = nullptr;
  // The environment that !var, !varnot, !set and variables in !message
  // see: the process's when null, else this one, which !set changes
  // instead of the process's.  The library reads explicit files with an
  // empty one.
  std::map<std::string, std::string> *environment = nullptr;
  // The log the reader fills, or null when nothing records.
  readlog *recording = nullptr;
  // Every file a start-up file brings in counts against MAXFILESREAD, so
  // that files including each other many times over (each level
  // multiplying the count) cannot keep the program reading for hours.
  int filesread = 0;
  // When not empty, files named from '/' are read below this folder, as
  // when an installation's image is made before the files are installed.
  std::string root;
};

// Appends one event to the log.
void recordevent(readlog *log, char tag, const std::string &text);

// Reads one data file and the files it includes into db, as rc says.  0,
// ERR_FILEOPEN, ERR_FILEERRORS or ERR_NOMEMORY.  The counters (any may be
// null) receive the numbers of new units, prefixes and functions.
int readunits(database &db, readcontext &rc, const char *filename, FILE *errfile,
              int *unitcount, int *prefixcount, int *funccount, int depth);
// The same for a file of the start-up list, in a reading context of its
// own: messages to standard output, the process's environment, no log.
int readunits(database &db, const char *filename, FILE *errfile, int *unitcount,
              int *prefixcount, int *funccount);

// A logical line may hold at most this many bytes.
const size_t MAXLINELENGTH = 64 * 1024 * 1024;

// At most this many bytes of one data file are read: a device that never
// ends (random bytes, say) is cut there.
const size_t MAXFILEBYTES = 64 * 1024 * 1024;

enum linestatus { LINE_READ, LINE_END, LINE_TOOLONG };

// Reads one logical line into line: physical lines joined where one ends in
// a backslash and a newline (both removed), "\r\n" read as "\n", the final
// newline kept, NUL bytes kept as they are.  Adds the physical lines read to
// *linenum.  LINE_END when the stream ended before anything was read;
// LINE_TOOLONG when the line reached MAXLINELENGTH bytes: line holds them,
// and the rest of that physical line is still to be read.
linestatus readlogicalline(FILE *stream, std::string &line, int *linenum);

// The same, from the bytes at *p up to end; *p moves past what was read.
linestatus readlogicalline(const char **p, const char *end, std::string &line, int *linenum);
