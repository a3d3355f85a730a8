// discovery.h: finding the program's directory, the data directory, the
// main data file, the home directory and the personal units file.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>

enum {
  SEARCH_QUIET = -2,   // no messages
  SEARCH_REPORT = -3,  // a failure is reported on standard error
  SEARCH_TRACE = -4    // each failed candidate is traced on standard output
};

extern const char *const UNITSFILE_NAME;  // "definitions.units"

extern char *progdir;     // ends with '/'; empty when argv[0] has no '/'
extern char *progpath;
extern char *datadir;     // present only for a program in a bin directory
extern char *homedir;
extern char *homeerror;
extern const char *personalname;

// The error opennotdir gives for a FIFO, socket or block device.
const int NOTREGULAR = EINVAL;

// fopen that refuses directories (errno EISDIR) and files that are neither
// regular nor character devices (errno NOTREGULAR).
FILE *opennotdir(const char *path, const char *mode);

// Opens and closes path at once: 1 when it could be read, else 0 with errno
// set.  The searches test their candidates this way.
int canopen(const char *path);

// "  Checking <path>" with the error text unless it is ENOENT.
void searchtrace(int err, const char *path);

// Sets *path to a copy of the program's full path and returns its directory.
// When it cannot be found, says so on standard error and returns null; the
// program cannot go on then.
char *getprogdir(const char *argv0, char **path);

// Sets datadir from progdir.
void getdatadir();

// The path of the main data file, or "" when there is none.
std::string findunitsfile(int mode);

// The exchange-rate file at its default place when it can be read, or "".
std::string findcurrencyfile();

// The date on a line "# Rates of YYYY-MM-DD" among the first lines of the
// exchange-rate file at path, or "".
std::string currencyratesdate(const char *path);

// The home directory, or null; may set *error.
char *findhome(char **error);

// The personal units file, or "" when there is none; *exists becomes 1 only
// when it opened.  With returnmissing set the path is returned even when it
// cannot be opened.
std::string personalfile(const char *envname, const char *filename,
                         int returnmissing, int *exists);
