// version_test.cc: the version and information report at each verbosity.
#include "driver/lineedit.h"
#include "driver/version.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/alloc.h"
#include "driver/session.h"
#include "core/settings.h"
#include "support/testsupport.h"
#include "env/discovery.h"
#include "env/platform.h"
#include "env/textwidth.h"

namespace {

// What the report says of line editing in this build.
std::string readlinewords() {
  // The wording follows the build, so the expected reports below hold with or without line
  // editing.
  return lineeditavailable() ? "With readline" : "Without readline";
}

// SetUp saves these in this order and TearDown restores them by the same index, so saved and
// wasset stay parallel to this array.
const char *const VARIABLES[] = {"UNITSFILE", "MYUNITSFILE", "UNITSLOCALEMAP"};

// The leading newline makes the blank line that sets the notice apart. Reports at verbosity 1 and
// 2 end with this text; the one at 0 does not have it.
const char NOTICE[] =
    "\nCopyright (C) 2026 the Quorvex authors.\n"
    "This program comes with no warranty, to the extent permitted by law.\n"
    "You may redistribute copies of it under the terms of the MIT licence,\n"
    "provided the copyright notice and the licence text go with every copy."
    "\n\n";

// nftw stops at the first nonzero result, so a failed removal ends the walk.
int removeentry(const char *path, const struct stat *, int, struct FTW *) {
  return remove(path);
}

// A program directory, an empty current directory and a home directory, all
// empty, under a fresh temporary directory; no search variable set.
class reportfixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *name : VARIABLES) {
      const char *value = getenv(name);
      saved.push_back(value ? value : "");
      // Kept beside the text because an unset variable is also saved as ""; without the flag
      // TearDown could not tell it from one set to empty.
      wasset.push_back(value != nullptr);
    }
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/quorvexversionXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    tmp = pattern;
    char *cwd = getcwd(nullptr, 0);
    oldcwd = cwd;
    free(cwd);
    // The pointers themselves are kept, not copies of their texts. This must come before prepare,
    // whose call of releaseplaces compares against them to decide what may be freed.
    savedprogname = progname;
    savedprogdir = progdir;
    savedprogpath = progpath;
    saveddatadir = datadir;
    savedhomedir = homedir;
    savedhomeerror = homeerror;
    prepare();
  }

  // Empty directories and settings as a run would start with them.
  void prepare() {
    for (const char *name : VARIABLES)
      unsetenv(name);
    for (const char *dir : {"/prog", "/cwd", "/home"})
      ASSERT_EQ(0, mkdir((tmp + dir).c_str(), 0700));
    ASSERT_EQ(0, chdir((tmp + "/cwd").c_str()));
    progname = "quorvex";
    // On the first call the globals still equal the saved originals, so those are not freed; on
    // later calls this frees the copies made below.
    releaseplaces();
    // The trailing '/' is needed because the searches append a file name to progdir directly.
    progdir = dupstr((tmp + "/prog/").c_str(), nullptr);
    // A fixed path outside the temporary directory, so the expected report can spell it out.
    progpath = dupstr("/opt/quorvex/bin/quorvex", nullptr);
    // With no data directory the searches trace just the program directory, which is why the
    // expected reports show a single "Checking" line for each.
    datadir = nullptr;
    homedir = dupstr((tmp + "/home").c_str(), nullptr);
    homeerror = nullptr;
    utf8active = 0;
    setlocalename("en_US");
    unitsfiles[0] = nullptr;
    setdefaults(testsession().settings);
  }

  // Frees the places an earlier prepare made (never the saved originals).
  void releaseplaces() {
    if (progdir != savedprogdir)
      free(progdir);
    if (progpath != savedprogpath)
      free(progpath);
    if (homedir != savedhomedir)
      free(homedir);
    if (datadir != saveddatadir)
      free(datadir);
    if (homeerror != savedhomeerror)
      free(homeerror);
    // Nulling them lets a case or a second release call free again without harm, since free
    // accepts null.
    progdir = progpath = homedir = datadir = homeerror = nullptr;
    free(unitsfiles[0]);
    unitsfiles[0] = nullptr;
  }

  // Removes what an earlier case left behind and prepares afresh.
  void reset() {
    // The current directory lies inside the tree about to be removed, so the process moves out of
    // it first.
    EXPECT_EQ(0, chdir("/"));
    // FTW_DEPTH visits a directory's contents before the directory, which remove needs to find
    // empty; FTW_PHYS keeps the walk from following symbolic links. The top directory goes too,
    // hence the mkdir that follows.
    nftw(tmp.c_str(), removeentry, 16, FTW_DEPTH | FTW_PHYS);
    ASSERT_EQ(0, mkdir(tmp.c_str(), 0700));
    prepare();
  }

  void TearDown() override {
    for (size_t i = 0; i < saved.size(); i++) {
      if (wasset[i])
        setenv(VARIABLES[i], saved[i].c_str(), 1);
      else
        unsetenv(VARIABLES[i]);
    }
    EXPECT_EQ(0, chdir(oldcwd.c_str()));
    nftw(tmp.c_str(), removeentry, 16, FTW_DEPTH | FTW_PHYS);
    // This has to precede the assignments below: once the originals were back, the comparisons
    // would match and the fixture's copies would leak.
    releaseplaces();
    progname = savedprogname;
    progdir = savedprogdir;
    progpath = savedprogpath;
    datadir = saveddatadir;
    homedir = savedhomedir;
    homeerror = savedhomeerror;
    unitsfiles[0] = nullptr;
    setdefaults(testsession().settings);
  }

  std::string report(int verbose) {
    // Capturing starts before the report so that both the sink's text and the searches' own printf
    // output land in one string, in order.
    testing::internal::CaptureStdout();
    std::string found;
    outputsink out{stdout, nullptr};  // with the searches' traces, which write there
    // found counts only when the report returns 1; otherwise foundfile is cleared, so no result of
    // an earlier report lingers.
    foundfile = versioninfo(out, verbose, unitsfiles[0], &found) ? found : "";
    return testing::internal::GetCapturedStdout();
  }

  std::string foundfile;  // what the report's data file search gave

  void writefile(const std::string &path, const std::string &text) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the report looks for it. An empty text still creates the file.
    std::ofstream(tmp + path) << text;
  }

  std::string tmp, oldcwd;
  std::vector<std::string> saved;
  std::vector<bool> wasset;
  const char *savedprogname;
  char *savedprogdir, *savedprogpath, *saveddatadir, *savedhomedir,
      *savedhomeerror;
};

using versioninfo_report = reportfixture;

// Neither verbosity runs a data file search, so no "Checking" line is expected even though the
// directories are empty.
TEST_F(versioninfo_report, compactandnormal) {
  EXPECT_EQ("Quorvex version 2.26\n", report(0));
  EXPECT_EQ(
      std::string("Quorvex version 2.26\n") + readlinewords() +
          (", with UTF-8 (disabled), locale en_US\n"
                  "To enable UTF-8: use a UTF-8 locale (for example "
                  "LANG=C.UTF-8)\n"
                  "\n"
                  "Default units data file is 'definitions.units';\n"
                  "  quorvex will search for this file\n"
                  "Default personal units file: unitdef.units\n") +
          NOTICE,
      report(1));
}

TEST_F(versioninfo_report, localebeforeandaftermap) {
  utf8active = 1;
  setlocalename("en-GB");
  // The map spells the locale with '_' while the name set above has '-'; remaplocale converts the
  // name before comparing, so "en-GB" finds the "en_GB" line.
  writefile("/prog/locale_map.txt", "en_GB\ten_UK\n");
  // A find result of 0 means that the report begins with this text; what follows is left to the
  // other cases. The locale is shown as it was before mapping, with the mapped name in brackets.
  EXPECT_EQ(0u, report(1).find("Quorvex version 2.26\n" + readlinewords() +
                               ", with UTF-8, locale en-GB "
                               "(en_UK)\n"
                               "\n"
                               "Default units data file"));
  // The report leaves the mapped name in the global, not just in its output.
  EXPECT_STREQ("en_UK", localename);
}

// Every search fails here. The locale map search also tries the current directory, but without a
// trace, so just the program directory appears.
TEST_F(versioninfo_report, verbose) {
  const std::string prog = tmp + "/prog/", home = tmp + "/home";
  EXPECT_EQ(
      "Quorvex version 2.26\n" + readlinewords() +
      ", with UTF-8 (disabled), locale en_US\n"
      "To enable UTF-8: use a UTF-8 locale (for example LANG=C.UTF-8)\n"
      "\n"
      "quorvex program is /opt/quorvex/bin/quorvex\n"
      "\n"
      "Default units data file is 'definitions.units';\n"
      "  quorvex will search for this file\n"
      "Environment variable UNITSFILE not set\n"
      "  Checking " + prog + "definitions.units\n"
      "*** Units data file not found ***\n"
      "\n"
      "Home directory is '" + home + "'\n"
      "\n"
      "Environment variable MYUNITSFILE not set\n"
      "Personal units data file is '" + home + "/unitdef.units'\n"
      "  (File does not exist)\n"
      "\n"
      "Environment variable UNITSLOCALEMAP not set\n"
      "Default locale map is 'locale_map.txt';\n"
      "  quorvex will search for this file\n"
      "  Checking " + prog + "locale_map.txt\n"
      "*** Locale map not found ***\n" + NOTICE,
      report(2));
}

TEST_F(versioninfo_report, verbosefindings) {
  const std::string prog = tmp + "/prog/", home = tmp + "/home";
  char *exe = executablepath();
  ASSERT_NE(nullptr, exe);
  // Copied so that the allocated path can be freed now; the last case expects the report to show
  // it when progpath is null.
  const std::string exepath = exe;
  free(exe);
  // The expected texts are built once, before the loop. They stay right because reset recreates
  // the directory under the same name.
  const struct {
    const char *name;
    std::function<void()> setup;
    std::string expected;
  } cases[] = {
      {"UNITSFILE names a missing file",
       [&] { setenv("UNITSFILE", (tmp + "/none.units").c_str(), 1); },
       "Environment variable UNITSFILE set to '" + tmp + "/none.units'\n"
       "*** Units data file invalid: No such file or directory ***\n"},
      {"UNITSFILE names a file",
       [&] {
         // An empty file is enough, since the search tests a candidate by opening it.
         writefile("/my.units", "");
         setenv("UNITSFILE", (tmp + "/my.units").c_str(), 1);
       },
       "Units data file is '" + tmp + "/my.units'\n\nHome directory"},
      {"data file in the program directory",
       [&] { writefile("/prog/definitions.units", ""); },
       "Environment variable UNITSFILE not set\n"
       "Found data file '" + prog + "definitions.units'\n"},
      {"no home directory",
       [&] {
         // The fixture's copy is freed before the pointer is dropped; the next reset or TearDown
         // frees the new homeerror.
         free(homedir);
         homedir = nullptr;
         homeerror = dupstr("no home directory", nullptr);
       },
       "\nno home directory\n\nEnvironment variable MYUNITSFILE not set\n"
       "Personal units data file not found: no home directory\n\n"},
      {"home directory missing",
       [&] {
         free(homedir);
         homedir = dupstr("/nonexistent/home", nullptr);
         // Set by hand because the fixture never calls findhome; the text matches what findhome
         // would produce for a missing directory.
         homeerror = dupstr(
             "Specified home directory '/nonexistent/home' does not exist",
             nullptr);
       },
       "\nSpecified home directory '/nonexistent/home' does not exist\n\n"
       "Environment variable MYUNITSFILE not set\n"
       "Personal units data file is '/nonexistent/home/unitdef.units'\n"
       "  (File invalid: Specified home directory '/nonexistent/home' does "
       "not exist)\n"},
      {"MYUNITSFILE names a missing file",
       [&] { setenv("MYUNITSFILE", (tmp + "/mine.units").c_str(), 1); },
       "Environment variable MYUNITSFILE set to '" + tmp + "/mine.units'\n"
       "Personal units data file is '" + tmp + "/mine.units'\n"
       "  (File invalid: No such file or directory)\n"},
      {"personal file present",
       [&] { writefile("/home/unitdef.units", ""); },
       "Personal units data file is '" + home + "/unitdef.units'\n"
       "\nEnvironment variable UNITSLOCALEMAP not set\n"},
      {"UNITSLOCALEMAP names a file",
       [&] {
         writefile("/map.txt", "");
         setenv("UNITSLOCALEMAP", (tmp + "/map.txt").c_str(), 1);
       },
       "Environment variable UNITSLOCALEMAP set to '" + tmp + "/map.txt'\n"
       "Default locale map is 'locale_map.txt';\n"
       "  quorvex will search for this file\n"
       "Found locale map '" + tmp + "/map.txt'\n"},
      {"program path unknown",
       [&] {
         free(progpath);
         progpath = nullptr;
       },
       "\nquorvex program is " + exepath + "\n\n"},
  };
  // For each case the order is reset, setup, report: reset clears the files and variables of the
  // case before, which a search could otherwise find.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    c.setup();
    std::string text = report(2);
    // Just the part a case is about is looked for, and the whole report is shown on failure.
    EXPECT_NE(std::string::npos, text.find(c.expected)) << text;
  }
}

// The report hands back the data file it found, which the info command
// makes its first data file, beside which the locale map is looked for.
TEST_F(versioninfo_report, foundfileisreturned) {
  writefile("/my.units", "");
  setenv("UNITSFILE", (tmp + "/my.units").c_str(), 1);
  // Verbosity 2 is needed, as the report searches for the data file at that level; the text itself
  // is not checked here.
  report(2);
  EXPECT_EQ(tmp + "/my.units", foundfile);
}

}  // namespace
