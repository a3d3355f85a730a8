// localemap.cc: finding the locale map file and translating the locale name
// through it before the data files are read.
#include "env/localemap.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/alloc.h"
#include "env/discovery.h"
#include "env/textwidth.h"

const char *const LOCALEMAP_NAME = "locale_map.txt";

// The longest map line used; the rest of a longer line is ignored.
static const int MAXMAPLINE = 79;

// 1 when candidate opens; otherwise traces it in trace mode and returns 0.
static int trycandidate(const char *candidate, int mode) {
  if (canopen(candidate))
    return 1;
  if (mode == SEARCH_TRACE)
    searchtrace(errno, candidate);
  return 0;
}

std::string findlocalemap(int mode, const char *firstdatafile, bool *fatal) {
  const char *env = getenv("UNITSLOCALEMAP");
  if (env && *env) {
    if (canopen(env))
      return env;
    int err = errno;
    if (mode == SEARCH_REPORT) {
      printmessage(stderr,
              "%s: cannot open locale map '%s'\n  specified in UNITSLOCALEMAP "
              "environment variable. ",
              progname, env);
      printmessage(stderr, "%s\n", strerror(err));
    }
    return "";
  }

  if (canopen(LOCALEMAP_NAME))
    return LOCALEMAP_NAME;

  if (!progdir) {
    if (mode == SEARCH_REPORT) {
      printmessage(stderr, "%s: cannot find locale map--program directory not set\n",
              progname);
      if (fatal)
        *fatal = true;
    }
    return "";
  }

  std::string candidate = std::string(progdir) + LOCALEMAP_NAME;
  if (trycandidate(candidate.c_str(), mode))
    return candidate;
  if (!datadir)
    return "";

  std::string indatadir = std::string(datadir) + "/" + LOCALEMAP_NAME;
  if (trycandidate(indatadir.c_str(), mode))
    return indatadir;
  // Beside the first data file, unless that is the data directory again.
  if (firstdatafile) {
    const char *slash = strrchr(firstdatafile, '/');
    size_t dirlen = slash ? slash - firstdatafile + 1 : 0;
    candidate = std::string(firstdatafile, dirlen) + LOCALEMAP_NAME;
    if (candidate != indatadir && trycandidate(candidate.c_str(), mode))
      return candidate;
  }
  return "";
}

// The map read a block at a time, so that a line is found with memchr.
struct mapreader {
  FILE *file;
  size_t at = 0, end = 0;
  bool ended = false;  // a read came short: the file is at its end
  char block[4096];
};

// Reads one line of at most MAXMAPLINE characters into line (which has room
// for MAXMAPLINE + 2 bytes), without its "\n" or "\r\n"; the rest of a longer
// line is skipped.  0 at the end of the file.
static int readmapline(mapreader *r, char *line) {
  size_t len = 0;
  int last = 0;  // the last character of the line, kept or not
  bool any = false;
  for (;;) {
    if (r->at == r->end) {
      if (r->ended)
        break;
      r->at = 0;
      r->end = fread(r->block, 1, sizeof r->block, r->file);
      r->ended = r->end < sizeof r->block;
      if (r->end == 0)
        break;
    }
    any = true;
    const char *p = r->block + r->at;
    const char *newline = static_cast<const char *>(memchr(p, '\n', r->end - r->at));
    size_t take = newline ? newline - p : r->end - r->at;
    // One spare, for a '\r' that may end the line.
    size_t keep = std::min(take, static_cast<size_t>(MAXMAPLINE) + 1 - len);
    memcpy(line + len, p, keep);
    len += keep;
    if (take)
      last = static_cast<unsigned char>(p[take - 1]);
    r->at += take + (newline ? 1 : 0);
    if (newline)
      break;
  }
  if (!any)
    return 0;
  if (last == '\r' && len > 0 && line[len - 1] == '\r')
    len--;
  if (len > static_cast<size_t>(MAXMAPLINE))
    len = MAXMAPLINE;
  line[len] = 0;
  return 1;
}

void remaplocale(const char *path) {
  FILE *file = opennotdir(path, "r");
  if (!file) {
    int err = errno;
    printmessage(stderr, "%s: cannot open locale map '%s'. ", progname, path);
    printmessage(stderr, "%s\n", strerror(err));
    return;
  }
  char *dash = strchr(localename, '-');
  if (dash)
    *dash = '_';

  char line[MAXMAPLINE + 2];
  mapreader reader;
  reader.file = file;
  while (readmapline(&reader, line)) {
    char *comment = strchr(line, '#');
    if (comment)
      *comment = 0;
    char *tab = strchr(line, '\t');
    if (!tab)
      continue;
    *tab = 0;
    char *value = tab + 1;
    trimspaces(line);
    if (strcmp(line, localename) != 0)
      continue;
    trimspaces(value);
    replacelocalename(dupstr(value, "(remaplocale)"));
    break;
  }
  fclose(file);
}
