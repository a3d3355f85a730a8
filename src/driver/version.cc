// version.cc: the version line and, with more verbosity, where the program
// looks for its files and what it finds there.
#include "driver/version.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/alloc.h"
#include "driver/lineedit.h"
#include "driver/session.h"
#include "core/settings.h"
#include "env/discovery.h"
#include "env/localemap.h"
#include "env/textwidth.h"
#include "output/sink.h"

const char *const VERSION = "2.26";

static const char NOTICE[] =
    "Copyright (C) 2026 the Quorvex authors.\n"
    "This program comes with no warranty, to the extent permitted by law.\n"
    "You may redistribute copies of it under the terms of the MIT licence,\n"
    "provided the copyright notice and the licence text go with every copy.";

static int isset(const char *value) {
  return value && *value;
}

// "Environment variable NAME set to 'value'" or "... not set".
static void showvariable(outputsink &out, const char *name) {
  const char *value = getenv(name);
  if (value)
    out.printf("Environment variable %s set to '%s'\n", name, value);
  else
    out.printf("Environment variable %s not set\n", name);
}

// The main data file search, traced; its result is the first data file that
// the report's locale map search looks beside ("" for none).
static std::string showunitsfilesearch(outputsink &out) {
  showvariable(out, "UNITSFILE");
  const char *env = getenv("UNITSFILE");
  errno = 0;
  std::string file = findunitsfile(SEARCH_TRACE);
  int err = errno;
  if (!file.empty()) {
    if (isset(env))
      out.printf("Units data file is '%s'\n", file.c_str());
    else
      out.printf("Found data file '%s'\n", file.c_str());
  } else if (err == 0 || !isset(env)) {
    out.printf("*** Units data file not found ***\n");
  } else {
    out.printf("*** Units data file invalid: %s ***\n", strerror(err));
  }
  return file;
}

static void showpersonalfile(outputsink &out) {
  out.printf("\n");
  showvariable(out, "MYUNITSFILE");
  int exists;
  std::string file = personalfile("MYUNITSFILE", personalname, 1, &exists);
  int err = errno;
  if (file.empty()) {
    out.printf("Personal units data file not found: no home directory\n");
    return;
  }
  out.printf("Personal units data file is '%s'\n", file.c_str());
  if (!exists) {
    int byvariable = isset(getenv("MYUNITSFILE"));
    if (homeerror && !byvariable)
      out.printf("  (File invalid: %s)\n", homeerror);
    else if (err == ENOENT && !byvariable)
      out.printf("  (File does not exist)\n");
    else
      out.printf("  (File invalid: %s)\n", strerror(err));
  }
}

static void showlocalemapsearch(outputsink &out, const char *firstdatafile) {
  out.printf("\n");
  showvariable(out, "UNITSLOCALEMAP");
  out.printf("Default locale map is '%s';\n  %s will search for this file\n",
             LOCALEMAP_NAME, progname);
  std::string map = findlocalemap(SEARCH_TRACE, firstdatafile, nullptr);
  if (!map.empty())
    out.printf("Found locale map '%s'\n", map.c_str());
  else
    out.printf("*** Locale map not found ***\n");
}

int versioninfo(outputsink &out, int verbose, const char *firstdatafile, std::string *found) {
  if (verbose == 0) {
    out.printf("Quorvex version %s\n", VERSION);
    return 0;
  }
  out.printf("Quorvex version %s\n%s, %s%s, locale %s", VERSION,
             lineeditavailable() ? "With readline" : "Without readline",
             "with UTF-8", utf8active ? "" : " (disabled)", localename);
  // The name before and after the map; at the info command the name has
  // been mapped already and goes through the map once more.
  std::string map = findlocalemap(0, firstdatafile, nullptr);
  if (!map.empty()) {
    remaplocale(map.c_str());
    out.printf(" (%s)", localename);
  }
  out.printf("\n");
  if (!utf8active)
    out.printf("To enable UTF-8: use a UTF-8 locale (for example LANG=C.UTF-8)\n");
  if (verbose == 2) {
    if (!progpath) {
      char *dir = getprogdir(progname, &progpath);  // only the path is wanted here
      if (!dir)
        exit(1);  // said already
      free(dir);
    }
    if (progpath)
      out.printf("\n%s program is %s\n", progname, progpath);
  }
  out.printf("\n");
  out.printf("Default units data file is '%s';\n  %s will search for this file\n",
             UNITSFILE_NAME, progname);
  if (verbose < 2) {
    out.printf("Default personal units file: %s\n", personalname);
  } else {
    *found = showunitsfilesearch(out);
    if (homeerror)
      out.printf("\n%s\n", homeerror);
    else
      out.printf("\nHome directory is '%s'\n", homedir);
    showpersonalfile(out);
    showlocalemapsearch(out, found->empty() ? nullptr : found->c_str());
  }
  out.printf("\n%s\n\n", NOTICE);
  return verbose == 2;
}
