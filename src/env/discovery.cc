// discovery.cc: where the program, its data, the home directory and the
// personal units file are.
#include "env/discovery.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "common/alloc.h"
#include "common/currency.h"
#include "env/platform.h"

// Finds the program, its data directory, the main data file, the home directory and the personal
// file, testing candidate files by opening them. The order of calls matters: the result of
// getprogdir has to be stored in progdir before getdatadir derives datadir from it, findunitsfile
// reads both, and personalfile relies on homedir. Files are opened through opennotdir, whose errno
// passes through canopen to the searches, which use it for their traces and messages.
const char *const UNITSFILE_NAME = "definitions.units";

// Of these, getdatadir assigns datadir; the others are for callers to fill from the results
// returned here. The old datadir is freed first, so it must be null or allocated.
char *progdir = nullptr;
char *progpath = nullptr;
char *datadir = nullptr;
char *homedir = nullptr;
char *homeerror = nullptr;
const char *personalname = "unitdef.units";

// A new text of a, b and c run together.
static char *joinpath(const char *a, const char *b, const char *c,
                      const char *tag) {
  size_t lena = strlen(a), lenb = strlen(b), lenc = strlen(c);
  char *path = static_cast<char *>(mustalloc(lena + lenb + lenc + 1, tag));
  memcpy(path, a, lena);
  memcpy(path + lena, b, lenb);
  // The extra byte copies the null that ends c, which terminates the joined text.
  memcpy(path + lena + lenb, c, lenc + 1);
  return path;
}

// Ends a message with the C library's text for err, as perror prints it.
static void reporterror(int err) {
  printmessage(stderr, "%s\n", strerror(err));
}

int canopen(const char *path) {
  FILE *file = opennotdir(path, "r");
  if (!file)
    return 0;
  fclose(file);
  return 1;
}

FILE *opennotdir(const char *path, const char *mode) {
  // The kind is checked before fopen because opening a FIFO for reading would wait until some
  // process opened it for writing.
  switch (kindoffile(path)) {
    case FILE_MISSING:
      // For reading, what fopen would say, one call sooner; a file opened
      // for writing may be made.
      if (mode[0] == 'r' && (errno == ENOENT || errno == ENOTDIR))
        return nullptr;
      // Another error, or a mode that may create the file, is left to fopen to settle.
      break;
    case FILE_DIRECTORY:
      errno = EISDIR;
      return nullptr;
    case FILE_SPECIAL:
      errno = NOTREGULAR;
      return nullptr;
    case FILE_ORDINARY:
      break;
  }
  return fopen(path, mode);
}

void searchtrace(int err, const char *path) {
  if (err == ENOENT)
    printf("  Checking %s\n", path);
  else
    printf("  Checking %s: %s\n", path, strerror(err));
}

// The program's path worked out from argv0 when the system cannot name the
// executable: argv0 itself when it holds a '/', else its first match on PATH.
static char *searchpath(const char *argv0) {
  if (strchr(argv0, '/'))
    return dupstr(argv0, "(getprogdir)");
  const char *env = getenv("PATH");
  if (!env)
    return nullptr;
  for (const char *element = env;; element++) {
    size_t len = strcspn(element, ":");
    char *dir = dupnstr(element, len, "(getprogdir)");
    // An empty element means the current directory, so no '/' is added: PATH "/bin:" and argv0
    // "quorvex" give "/bin/quorvex", then "quorvex".
    char *candidate = joinpath(dir, len ? "/" : "", argv0, "(getprogdir)");
    free(dir);
    if (canopen(candidate))
      return candidate;
    free(candidate);
    // Lands on the ':' that the loop's increment steps over, or on the final null, which ends the
    // search.
    element += len;
    if (!*element)
      return nullptr;
  }
}

char *getprogdir(const char *argv0, char **path) {
  if (!argv0)
    argv0 = "";
  char *full = executablepath();
  if (!full)
    full = searchpath(argv0);
  if (!full) {
    printmessage(stderr, "%s: cannot find program directory\n", argv0);
    return nullptr;
  }
  *path = full;
  // The slash is kept so that a file name can be appended directly: "/usr/bin/quorvex" has its
  // last slash at 8, so 9 characters, "/usr/bin/", are copied. Without a slash the result is
  // empty.
  const char *slash = strrchr(full, '/');
  return dupnstr(full, slash ? slash - full + 1 : 0, "(getprogdir)");
}

void getdatadir() {
  free(datadir);
  datadir = nullptr;
  if (!progdir || !*progdir)
    return;
  char *dir = dupstr(progdir, "(getdatadir)");
  size_t len = strlen(dir);
  if (dir[len - 1] == '/')
    dir[--len] = 0;
  char *slash = strrchr(dir, '/');
  char *last = slash ? slash + 1 : dir;
  // A data directory exists only beside "bin", in either case of letters: "/usr/bin/" loses its
  // slash, is cut to "/usr/" and becomes "/usr/share/units".
  if (strcasecmp(last, "bin") != 0) {
    free(dir);
    return;
  }
  *last = 0;
  datadir = joinpath(dir, "share/units", "", "(getdatadir)");
  free(dir);
}

std::string findunitsfile(int mode) {
  const char *env = getenv("UNITSFILE");
  // A non-empty UNITSFILE settles the search: when it cannot be opened, the other places are not
  // tried.
  if (env && *env) {
    if (canopen(env))
      return env;
    // Saved at once, since printing the message may change errno.
    int err = errno;
    if (mode == SEARCH_REPORT) {
      printmessage(stderr,
              "%s: cannot open units file '%s' in environment variable "
              "UNITSFILE.  ",
              progname, env);
      reporterror(err);
    }
    return "";
  }
  if (!progdir) {
    int err = errno;
    if (mode == SEARCH_REPORT) {
      printmessage(stderr,
              "%s: cannot open units file '%s' and cannot find program "
              "directory.\n",
              progname, UNITSFILE_NAME);
      reporterror(err);
    }
    return "";
  }
  std::string candidate = std::string(progdir) + UNITSFILE_NAME;
  if (canopen(candidate.c_str()))
    return candidate;
  if (mode == SEARCH_TRACE)
    searchtrace(errno, candidate.c_str());
  if (datadir) {
    candidate = std::string(datadir) + "/" + UNITSFILE_NAME;
    if (canopen(candidate.c_str()))
      return candidate;
    if (mode == SEARCH_TRACE)
      searchtrace(errno, candidate.c_str());
  }
  if (mode == SEARCH_REPORT)
    printmessage(stderr, "%s: cannot find units file '%s'\n", progname,
            UNITSFILE_NAME);
  return "";
}

static int isset(const char *value) {
  return value && *value;
}

// A new message made from a format holding one "%s" and the directory.
static char *homemessage(const char *format, const char *dir) {
  // The "%s" counted in the format is replaced by the directory, so the size is two bytes more
  // than needed.
  size_t size = strlen(format) + strlen(dir) + 1;
  char *text = static_cast<char *>(mustalloc(size, "(findhome)"));
  snprintf(text, size, format, dir);
  return text;
}

char *findhome(char **error) {
  const char *home = getenv("HOME");
  const char *drive = getenv("HOMEDRIVE");
  const char *path = getenv("HOMEPATH");
  const char *profile = getenv("USERPROFILE");
  char *dir;
  if (isset(home))
    dir = dupstr(home, "(findhome)");
  else if (isset(drive) && isset(path))
    dir = joinpath(drive, path, "", "(personalfile)");
  else if (isset(profile))
    dir = dupstr(profile, "(findhome)");
  else {
    *error = dupstr("no home directory", "(findhome)");
    return nullptr;
  }
  // An unusable directory is still returned, with *error set as well, so a caller has to look at
  // both. On success *error is not touched and must be initialised beforehand. Both texts are the
  // caller's to free.
  filekind kind = kindoffile(dir);
  if (kind == FILE_MISSING)
    *error = homemessage("Specified home directory '%s' does not exist", dir);
  else if (kind != FILE_DIRECTORY)
    *error = homemessage("Specified home directory '%s' is not a directory", dir);
  return dir;
}

std::string personalfile(const char *envname, const char *filename,
                         int returnmissing, int *exists) {
  int opened = 0;
  std::string result;
  const char *env = envname ? getenv(envname) : nullptr;
  if (isset(env)) {
    // canopen comes first so that opened is right even when returnmissing accepts a path that
    // cannot be read.
    if ((opened = canopen(env)) || returnmissing)
      result = env;
    else {
      int err = errno;
      printmessage(stderr,
              "%s: cannot open file '%s' specified in %s environment "
              "variable: ",
              progname, env, envname);
      reporterror(err);
    }
  } else if (homedir && *homedir) {
    // A home directory of "/" gives "/unitdef.units" rather than "//unitdef.units".
    const char *separator = strcmp(homedir, "/") ? "/" : "";
    std::string path = std::string(homedir) + separator + filename;
    if ((opened = canopen(path.c_str())) || returnmissing)
      result = path;
    else {
      int err = errno;
      // Having no personal file is normal and stays silent, unlike a missing file named by the
      // environment variable.
      if (err == EACCES || err == EISDIR) {
        printmessage(stderr, "%s: cannot open file '%s': ", progname, path.c_str());
        reporterror(err);
      }
    }
  }
  if (exists)
    *exists = opened;
  return result;
}

std::string findcurrencyfile() {
  std::string path, error;
  if (!defaultcurrencypath(&path, &error) || !canopen(path.c_str()))
    return "";
  return path;
}

std::string currencyratesdate(const char *path) {
  FILE *file = opennotdir(path, "r");
  if (!file)
    return "";
  static const char MARK[] = "# Rates of ";
  // sizeof counts the terminating null, so 12 bytes give 11 characters to compare.
  const size_t marklen = sizeof MARK - 1;
  std::string date;
  char line[256];
  // Ten reads of at most 255 characters each; a longer line uses up more than one.
  for (int i = 0; i < 10 && fgets(line, sizeof line, file); i++)
    if (!strncmp(line, MARK, marklen)) {
      date.assign(line + marklen, strcspn(line + marklen, "\r\n"));
      break;
    }
  fclose(file);
  return date;
}
