// discovery_test.cc: the data file, home directory and personal file searches.
#include "env/discovery.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/alloc.h"
#include "env/platform.h"

namespace {

// Runs the searches against small directory trees made under /tmp and compares the returned paths
// and printed text exactly. The fixture hides the caller's environment and globals during a test,
// two helpers capture both output streams around a single search, and tables list the cases. An
// '@' in a table stands for the temporary directory, so such text goes through expand before it is
// used or compared. The program directory test has no fixture, as it asks about the running
// executable.
const char *const ENVIRONMENT[] = {"UNITSFILE", "MYUNITSFILE", "HOME",
                                   "HOMEDRIVE", "HOMEPATH",    "USERPROFILE"};

// Called by nftw for each entry of the tree. remove deletes files and empty directories alike, and
// a result other than 0 stops the walk.
int removeentry(const char *path, const struct stat *, int, struct FTW *) {
  return remove(path);
}

// A temporary directory tree, the search variables cleared and the
// discovery globals saved; everything is put back afterwards.
class envfixture : public ::testing::Test {
 protected:
  // Records the outside state before changing it. saved and wasset grow in step with ENVIRONMENT,
  // so one index serves all three in TearDown.
  void SetUp() override {
    for (const char *name : ENVIRONMENT) {
      const char *value = getenv(name);
      // The value is copied into a string before unsetenv, which may invalidate the pointer from
      // getenv. An unset variable is stored as "", and wasset tells it from one that was set but
      // empty.
      saved.push_back(value ? value : "");
      wasset.push_back(value != nullptr);
      unsetenv(name);
    }
    savedprogdir = progdir;
    saveddatadir = datadir;
    savedhomedir = homedir;
    savedprogname = progname;
    // The old pointers are kept in the fixture, so setglobal and getdatadir can free what the
    // globals hold without touching the outside values.
    progdir = datadir = homedir = nullptr;
    // Fixed because the expected messages begin with this name.
    progname = "quorvex";
    // A writable array, since mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/quorvexenvXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    tmp = pattern;
  }

  void TearDown() override {
    for (size_t i = 0; i < saved.size(); i++) {
      if (wasset[i])
        setenv(ENVIRONMENT[i], saved[i].c_str(), 1);
      else
        unsetenv(ENVIRONMENT[i]);
    }
    // These are the test's own values and must be freed before the saved pointers go back; in the
    // other order the outside values would be freed.
    free(progdir);
    free(datadir);
    free(homedir);
    progdir = savedprogdir;
    datadir = saveddatadir;
    homedir = savedhomedir;
    progname = savedprogname;
    // tmp stays empty when mkdtemp failed, and then nothing is removed. FTW_DEPTH visits a
    // directory after its contents, so it is empty when remove reaches it, and FTW_PHYS keeps the
    // walk from following symbolic links.
    if (!tmp.empty())
      nftw(tmp.c_str(), removeentry, 16, FTW_DEPTH | FTW_PHYS);
  }

  // The text with each '@' replaced by the temporary directory.
  std::string expand(const char *text) {
    std::string result;
    for (const char *p = text; *p; p++)
      if (*p == '@')
        result += tmp;
      else
        result += *p;
    return result;
  }

  // Makes one level only, so tests create parents first.
  void makedir(const char *rel) {
    ASSERT_EQ(0, mkdir(expand(rel).c_str(), 0755)) << rel;
  }

  // The content is a token line; these searches only need the file to open.
  void makefile(const char *rel) {
    FILE *file = fopen(expand(rel).c_str(), "w");
    ASSERT_NE(nullptr, file) << rel;
    fputs("m !\n", file);
    fclose(file);
  }

  // Sets the variable to the expanded value, or unsets it for null.
  void setvar(const char *name, const char *value) {
    if (value)
      setenv(name, expand(value).c_str(), 1);
    else
      unsetenv(name);
  }

  // Frees the old value, so a table can set the same global in every round. The new one is a heap
  // copy because TearDown and getdatadir free these globals.
  void setglobal(char **global, const char *value) {
    free(*global);
    *global = value ? dupstr(expand(value).c_str(), nullptr) : nullptr;
  }

  std::string tmp;

 private:
  std::vector<std::string> saved;
  std::vector<bool> wasset;
  char *savedprogdir, *saveddatadir, *savedhomedir;
  const char *savedprogname;
};

// What a search returned and printed.
struct outcome {
  // The text "(none)" has no '@', so it passes through expand unchanged and can stand in the
  // tables beside real paths.
  std::string path;  // "(none)" for a null result
  std::string out, err;
  int exists;
};

outcome runsearch(int mode) {
  outcome r;
  // Both streams are captured, as traces go to standard output and reports to standard error; a
  // message on the wrong one fails the test.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::string path = findunitsfile(mode);
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  r.path = !path.empty() ? path : "(none)";
  r.exists = 0;  // not reported by this search
  return r;
}

outcome runpersonal(const char *envname, int returnmissing) {
  outcome r;
  // personalfile stores 0 or 1 here, so a remaining -1 would show that it stored nothing.
  r.exists = -1;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::string path = personalfile(envname, personalname, returnmissing, &r.exists);
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  r.path = !path.empty() ? path : "(none)";
  return r;
}

using unitsfilesearch = envfixture;
using datadirectory = envfixture;
using homesearch = envfixture;
using personalsearch = envfixture;

}  // namespace

// Starts with no data file, then adds one in share/units, then one in bin, so each step shows
// which place is tried first.
TEST_F(unitsfilesearch, triesprogramthendatadirectory) {
  makedir("@/tools");
  makedir("@/tools/bin");
  makedir("@/tools/share");
  makedir("@/tools/share/units");
  setglobal(&progdir, "@/tools/bin/");
  // Must follow setglobal, because datadir is worked out from the current progdir.
  getdatadir();
  ASSERT_STREQ(expand("@/tools/share/units").c_str(), datadir);

  // The same failed search in each mode: quiet prints nothing, report gives one message for the
  // whole search, and trace gives one line for each place tried.
  static const struct {
    int mode;
    const char *out, *err;
  } missing[] = {
      {SEARCH_QUIET, "", ""},
      {SEARCH_REPORT, "", "quorvex: cannot find units file 'definitions.units'\n"},
      {SEARCH_TRACE,
       "  Checking @/tools/bin/definitions.units\n"
       "  Checking @/tools/share/units/definitions.units\n",
       ""}};
  for (const auto &c : missing) {
    SCOPED_TRACE(c.mode);
    outcome r = runsearch(c.mode);
    EXPECT_EQ("(none)", r.path);
    EXPECT_EQ(expand(c.out), r.out);
    EXPECT_EQ(c.err, r.err);
  }

  makefile("@/tools/share/units/definitions.units");
  // The file in bin is still missing, so its failed check is traced before the second place
  // succeeds; the place that succeeds prints no line.
  outcome r = runsearch(SEARCH_TRACE);
  EXPECT_EQ(expand("@/tools/share/units/definitions.units"), r.path);
  EXPECT_EQ(expand("  Checking @/tools/bin/definitions.units\n"), r.out);
  EXPECT_EQ("", runsearch(SEARCH_REPORT).err);

  // With both files present the one beside the program wins, and nothing is traced because the
  // first check succeeds.
  makefile("@/tools/bin/definitions.units");
  r = runsearch(SEARCH_TRACE);
  EXPECT_EQ(expand("@/tools/bin/definitions.units"), r.path);
  EXPECT_EQ("", r.out);
}

// The last part of progdir is "tools", not "bin", so datadir stays null and only one place is
// checked. The directory bearing the data file's name is refused with EISDIR, which is why the
// trace line ends in an error text, unlike the line for a missing file.
TEST_F(unitsfilesearch, onlyprogramdirectoryoutsidebin) {
  makedir("@/tools");
  makedir("@/tools/definitions.units");  // a directory is not a data file
  makedir("@/share");
  makedir("@/share/units");
  makefile("@/share/units/definitions.units");  // not looked at
  setglobal(&progdir, "@/tools/");
  getdatadir();
  EXPECT_EQ(nullptr, datadir);

  outcome r = runsearch(SEARCH_TRACE);
  EXPECT_EQ("(none)", r.path);
  EXPECT_EQ(expand("  Checking @/tools/definitions.units: Is a directory\n"), r.out);
  EXPECT_EQ("", r.err);
}

// A good file lies beside the program throughout, so a wrong fallback would show up as its path.
// Only the empty value, which counts as unset, may lead to it.
TEST_F(unitsfilesearch, environmentvariable) {
  makedir("@/tools");
  makedir("@/tools/bin");
  makefile("@/tools/bin/definitions.units");
  makefile("@/own.units");
  setglobal(&progdir, "@/tools/bin/");

  // A value that names no readable file ends the search: the file beside
  // the program is never used instead.
  static const struct {
    const char *value;
    int mode;
    const char *path, *err;
  } cases[] = {
      {"@/own.units", SEARCH_REPORT, "@/own.units", ""},
      {"@/missing.units", SEARCH_REPORT, "(none)",
       "quorvex: cannot open units file '@/missing.units' in environment "
       "variable UNITSFILE.  No such file or directory\n"},
      {"@/tools", SEARCH_REPORT, "(none)",
       "quorvex: cannot open units file '@/tools' in environment "
       "variable UNITSFILE.  Is a directory\n"},
      {"@/missing.units", SEARCH_TRACE, "(none)", ""},
      {"@/missing.units", SEARCH_QUIET, "(none)", ""},
      {"", SEARCH_REPORT, "@/tools/bin/definitions.units", ""}};
  // Failures through UNITSFILE are reported in report mode alone; trace mode prints nothing for
  // them, so standard output is empty in every case.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.value) + " mode " + std::to_string(c.mode));
    setvar("UNITSFILE", c.value);
    outcome r = runsearch(c.mode);
    EXPECT_EQ(expand(c.path), r.path);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(expand(c.err), r.err);
  }
}

// SetUp has left progdir null and UNITSFILE unset, which leads straight to the message about the
// program directory.
TEST_F(unitsfilesearch, noprogramdirectory) {
  testing::internal::CaptureStderr();
  // findunitsfile makes no file call on this path and reports the errno it was entered with, so
  // the test supplies one. It is set after the capture starts, since the capture's own file calls
  // could change it.
  errno = ENOENT;
  EXPECT_EQ("", findunitsfile(SEARCH_REPORT));
  EXPECT_EQ("quorvex: cannot open units file 'definitions.units' and cannot "
            "find program directory.\nNo such file or directory\n",
            testing::internal::GetCapturedStderr());
}

// None of these directories need exist, as getdatadir only edits text. For "bin/" there is no '/'
// left once the final one is removed, so the whole text is the last part and the result is the
// relative "share/units".
TEST_F(datadirectory, binbecomesshareunits) {
  static const struct {
    const char *progdir, *datadir;
  } cases[] = {
      {"/opt/quorvex/bin/", "/opt/quorvex/share/units"},
      {"/opt/quorvex/Bin/", "/opt/quorvex/share/units"},
      {"/opt/quorvex/bin", "/opt/quorvex/share/units"},
      {"bin/", "share/units"},
      {"/bin/", "/share/units"},
      {"/opt/quorvex/", nullptr},
      {"/opt/sbin/", nullptr},
      {"/opt/bin/x/", nullptr},
      {"/", nullptr},
      {"", nullptr},
      {nullptr, nullptr}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.progdir ? c.progdir : "(none)");
    setglobal(&progdir, c.progdir);
    // Clears the previous round's datadir before anything else, so a row expecting null cannot be
    // upset by the row before it.
    getdatadir();
    if (c.datadir)
      EXPECT_STREQ(c.datadir, datadir);
    else
      EXPECT_EQ(nullptr, datadir);
  }
}

TEST(programdirectory, namesrunningprogram) {
  char *path = nullptr;
  char *dir = getprogdir("quorvex", &path);
  ASSERT_NE(nullptr, path);
  size_t len = strlen(dir);
  ASSERT_GT(len, 0u);
  // Together these checks show that dir is path cut just after its last '/': it is a prefix, it
  // ends in '/', and no '/' follows in the rest.
  EXPECT_EQ(0, strncmp(dir, path, len));
  EXPECT_EQ('/', dir[len - 1]);
  EXPECT_EQ(nullptr, strchr(path + len, '/'));
  EXPECT_TRUE(isdirectory(dir));
  EXPECT_TRUE(pathexists(path));
  EXPECT_FALSE(isdirectory(path));
  free(dir);
  free(path);
}

// The rows remove one source after another. In the second, HOME is empty, so "@" and "/profile"
// are joined, although USERPROFILE names another directory; in the third and fourth, half of the
// drive and path pair is missing, so the pair is skipped. The last two rows expect a directory and
// an error together.
TEST_F(homesearch, variablesinorder) {
  makedir("@/home");
  makedir("@/profile");
  makefile("@/plain");
  static const struct {
    const char *home, *drive, *path, *profile;
    const char *result, *error;
  } cases[] = {
      {"@/home", "@", "/profile", "@/profile", "@/home", nullptr},
      {"", "@", "/profile", "@/home", "@/profile", nullptr},
      {nullptr, "@", "", "@/profile", "@/profile", nullptr},
      {nullptr, nullptr, "/home", "@/profile", "@/profile", nullptr},
      {nullptr, nullptr, nullptr, "", nullptr, "no home directory"},
      {nullptr, nullptr, nullptr, nullptr, nullptr, "no home directory"},
      {"@/missing", nullptr, nullptr, nullptr, "@/missing",
       "Specified home directory '@/missing' does not exist"},
      {"@/plain", nullptr, nullptr, nullptr, "@/plain",
       "Specified home directory '@/plain' is not a directory"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("HOME ") + (c.home ? c.home : "(unset)") +
                 ", USERPROFILE " + (c.profile ? c.profile : "(unset)"));
    setvar("HOME", c.home);
    setvar("HOMEDRIVE", c.drive);
    setvar("HOMEPATH", c.path);
    setvar("USERPROFILE", c.profile);
    // Reset in every round, because findhome does not touch it when the directory is good.
    char *error = nullptr;
    char *home = findhome(&error);
    EXPECT_EQ(c.result ? expand(c.result) : "(none)", home ? home : "(none)");
    EXPECT_EQ(c.error ? expand(c.error) : "(none)", error ? error : "(none)");
    free(home);
    free(error);
  }
}

// The home directory holds a readable file in every row, yet it is used only when the variable is
// empty. With returnmissing the missing path comes back without a message, and exists is 0.
TEST_F(personalsearch, environmentvariable) {
  makedir("@/home");
  makefile("@/home/unitdef.units");
  makefile("@/mine.units");
  setglobal(&homedir, "@/home");
  static const struct {
    const char *value;
    int returnmissing;
    const char *path;
    int exists;
    const char *err;
  } cases[] = {
      {"@/mine.units", 0, "@/mine.units", 1, ""},
      {"@/missing.units", 0, "(none)", 0,
       "quorvex: cannot open file '@/missing.units' specified in MYUNITSFILE "
       "environment variable: No such file or directory\n"},
      {"@/home", 0, "(none)", 0,
       "quorvex: cannot open file '@/home' specified in MYUNITSFILE "
       "environment variable: Is a directory\n"},
      {"@/missing.units", 1, "@/missing.units", 0, ""},
      {"", 0, "@/home/unitdef.units", 1, ""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.value) + (c.returnmissing ? " (returnmissing)" : ""));
    setvar("MYUNITSFILE", c.value);
    outcome r = runpersonal("MYUNITSFILE", c.returnmissing);
    EXPECT_EQ(expand(c.path), r.path);
    EXPECT_EQ(c.exists, r.exists);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(expand(c.err), r.err);
  }

  // Without a variable name the home directory is searched.
  setvar("MYUNITSFILE", "@/missing.units");
  // The variable names a missing file at this point, so if it were consulted the path would be
  // "(none)" and a message would appear.
  outcome r = runpersonal(nullptr, 0);
  EXPECT_EQ(expand("@/home/unitdef.units"), r.path);
  EXPECT_EQ("", r.err);
}

// MYUNITSFILE was unset by SetUp, so homedir decides. A missing file or home directory is silent,
// while a directory in the file's place is reported. The "/" row checks that the separator is not
// doubled and expects no such file in the root; an empty or null homedir gives no path even with
// returnmissing.
TEST_F(personalsearch, homedirectory) {
  makedir("@/empty");
  makedir("@/full");
  makefile("@/full/unitdef.units");
  makedir("@/odd");
  makedir("@/odd/unitdef.units");
  static const struct {
    const char *home;
    int returnmissing;
    const char *path;
    int exists;
    const char *err;
  } cases[] = {
      {"@/full", 0, "@/full/unitdef.units", 1, ""},
      {"@/full", 1, "@/full/unitdef.units", 1, ""},
      {"@/empty", 0, "(none)", 0, ""},
      {"@/empty", 1, "@/empty/unitdef.units", 0, ""},
      {"@/missing", 0, "(none)", 0, ""},
      {"@/odd", 0, "(none)", 0,
       "quorvex: cannot open file '@/odd/unitdef.units': Is a directory\n"},
      {"/", 1, "/unitdef.units", 0, ""},
      {"", 1, "(none)", 0, ""},
      {nullptr, 1, "(none)", 0, ""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.home ? c.home : "(none)") +
                 (c.returnmissing ? " (returnmissing)" : ""));
    setglobal(&homedir, c.home);
    outcome r = runpersonal("MYUNITSFILE", c.returnmissing);
    EXPECT_EQ(expand(c.path), r.path);
    EXPECT_EQ(c.exists, r.exists);
    EXPECT_EQ(expand(c.err), r.err);
  }
}

TEST_F(personalsearch, unreadablefileisreported) {
  // The superuser could open the file despite mode 0, and the expected failure would not occur.
  if (geteuid() == 0)
    GTEST_SKIP() << "permissions do not stop the superuser from reading";
  makefile("@/unitdef.units");
  // Mode 0 makes the open fail with EACCES, one of the two errors reported for a file in the home
  // directory. TearDown can still delete the file, since that depends on the directory's
  // permissions.
  ASSERT_EQ(0, chmod(expand("@/unitdef.units").c_str(), 0));
  setglobal(&homedir, "@");
  outcome r = runpersonal("MYUNITSFILE", 0);
  EXPECT_EQ("(none)", r.path);
  EXPECT_EQ(0, r.exists);
  EXPECT_EQ(expand("quorvex: cannot open file '@/unitdef.units': Permission denied\n"),
            r.err);
}
