// localemap_test.cc: where the locale map is looked for and how its lines
// translate the locale name.
#include "env/localemap.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/alloc.h"
#include "env/discovery.h"
#include "env/textwidth.h"

namespace {

// Checks the order in which findlocalemap tries its places, what it prints in each mode, and how
// remaplocale reads map lines. The fixture points the global places at fresh temporary directories
// and puts the originals back afterwards, so cases do not depend on the user's environment. Search
// cases place map files, call find and compare the path and the captured output; line cases write
// one map and compare localename after each translation. This callback lets nftw delete the
// temporary tree.
int removeentry(const char *path, const struct stat *, int, struct FTW *) {
  return remove(path);
}

// Directories prog, data, files and cwd (the current directory) under a
// fresh temporary directory; UNITSLOCALEMAP unset.
class localemapfixture : public ::testing::Test {
 protected:
  const char *firstfile = nullptr;  // the first data file the search is told of
  void SetUp() override {
    const char *value = getenv("UNITSLOCALEMAP");
    // Tells an unset variable from one set to empty, as both are saved as "".
    wasset = value != nullptr;
    saved = value ? value : "";
    unsetenv("UNITSLOCALEMAP");
    char pattern[] = "/tmp/quorvexmapXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    tmp = pattern;
    for (const char *dir : {"/prog", "/data", "/files", "/cwd"})
      ASSERT_EQ(0, mkdir((tmp + dir).c_str(), 0700));
    // Read before the chdir below, so that TearDown can return to where the process started.
    char *cwd = getcwd(nullptr, 0);
    oldcwd = cwd;
    free(cwd);
    // An empty current directory matters because the search tries it before the program directory;
    // a map lying where the tests were started would win.
    ASSERT_EQ(0, chdir((tmp + "/cwd").c_str()));
    savedprogname = progname;
    savedprogdir = progdir;
    saveddatadir = datadir;
    progname = "quorvex";
    // An allocated copy, since TearDown frees progdir without comparing it with the original.
    progdir = dupstr((tmp + "/prog/").c_str(), nullptr);
    datadir = nullptr;
    firstfile = nullptr;
    setlocalename("en_US");
  }

  void TearDown() override {
    if (wasset)
      setenv("UNITSLOCALEMAP", saved.c_str(), 1);
    else
      unsetenv("UNITSLOCALEMAP");
    // Done before the removal, because the current directory is inside the tree.
    EXPECT_EQ(0, chdir(oldcwd.c_str()));
    // FTW_DEPTH removes contents before their directory, and FTW_PHYS keeps symbolic links from
    // being followed.
    nftw(tmp.c_str(), removeentry, 16, FTW_DEPTH | FTW_PHYS);
    free(progdir);
    if (datadir != saveddatadir)
      free(datadir);
    progname = savedprogname;
    progdir = savedprogdir;
    datadir = saveddatadir;
    firstfile = nullptr;
  }

  void writefile(const std::string &path, const std::string &text) {
    // Binary mode writes "\r\n" and "\n" exactly as given, which the line ending cases depend on.
    std::ofstream(tmp + path, std::ios::binary) << text;
  }

  // findlocalemap's result ("" for none) and what it printed.
  struct found {
    std::string path, out, err;
  };
  // Traces go to standard output and reports to standard error, so the two are captured apart and
  // a case can show which one was used.
  found find(int mode) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::string path = findlocalemap(mode, firstfile, &fatal);
    found result{path, testing::internal::GetCapturedStdout(),
                 testing::internal::GetCapturedStderr()};
    return result;
  }

  // find never clears this, so once a search sets it, it stays true for the rest of the case.
  bool fatal = false;
  std::string tmp, oldcwd, saved;
  bool wasset;
  const char *savedprogname;
  char *savedprogdir, *saveddatadir;
};

using findlocalemap_search = localemapfixture;
using remaplocale_lines = localemapfixture;

TEST_F(findlocalemap_search, placesinorder) {
  const std::string prog = tmp + "/prog/", data = tmp + "/data",
                    files = tmp + "/files";
  const std::string units = files + "/extra.units";
  static const char MAP[] = "/locale_map.txt";
  // Each row's trace lists the failed candidates in order and ends where the search succeeds. The
  // current directory is tried without a trace, so it never appears in one.
  const struct {
    const char *name;
    std::vector<std::string> maps;  // where map files are put
    bool withdatadir;
    std::string firstfile;
    std::string path;  // the expected result
    std::string trace;
  } cases[] = {
      {"nowhere", {}, true, units, "",
       "  Checking " + prog + "locale_map.txt\n"
       "  Checking " + data + "/locale_map.txt\n"
       "  Checking " + files + "/locale_map.txt\n"},
      {"first data file in the data directory", {}, true,
       data + "/extra.units", "",
       "  Checking " + prog + "locale_map.txt\n"
       "  Checking " + data + "/locale_map.txt\n"},
      {"beside the first data file only with a data directory", {"/files"},
       false, units, "", "  Checking " + prog + "locale_map.txt\n"},
      {"beside the first data file", {"/files"}, true, units,
       files + MAP,
       "  Checking " + prog + "locale_map.txt\n"
       "  Checking " + data + "/locale_map.txt\n"},
      {"data directory before the data file", {"/data", "/files"}, true,
       units, data + MAP, "  Checking " + prog + "locale_map.txt\n"},
      {"program directory first", {"/prog", "/data"}, true, units,
       prog + "locale_map.txt", ""},
      {"current directory before all", {"/cwd", "/prog"}, true, units,
       "locale_map.txt", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the maps of the row before; where there is none, remove just fails and its result is
    // ignored.
    for (const char *dir : {"/prog", "/data", "/files", "/cwd"})
      remove((tmp + dir + MAP).c_str());
    for (const std::string &dir : c.maps)
      writefile(dir + MAP, "");
    // Frees the copy made for the previous row; on the first row this is null.
    free(datadir);
    datadir = c.withdatadir ? dupstr(data.c_str(), nullptr) : nullptr;
    // Points into the row's string, which outlives the searches made with it.
    firstfile = c.firstfile.c_str();

    found traced = find(SEARCH_TRACE);
    EXPECT_EQ(c.path, traced.path);
    EXPECT_EQ(c.trace, traced.out);
    // The mode 0 stands for a value that is none of the search modes and has to behave as quiet.
    // SEARCH_REPORT is silent too, because finding no map is not an error while the program
    // directory is known. The casts give the list a single type.
    for (int mode : {int(SEARCH_QUIET), int(SEARCH_REPORT), 0}) {
      found quiet = find(mode);
      EXPECT_EQ(c.path, quiet.path);
      EXPECT_EQ("", quiet.out + quiet.err);
    }
  }
}

TEST_F(findlocalemap_search, directorycandidateistraced) {
  // A directory with the map's name exists but is refused with EISDIR, so its trace carries the
  // error text, which a missing file's does not, and the search goes on to the data directory.
  ASSERT_EQ(0, mkdir((tmp + "/prog/locale_map.txt").c_str(), 0700));
  writefile("/data/locale_map.txt", "");
  datadir = dupstr((tmp + "/data").c_str(), nullptr);
  found result = find(SEARCH_TRACE);
  EXPECT_EQ(tmp + "/data/locale_map.txt", result.path);
  EXPECT_EQ("  Checking " + tmp + "/prog/locale_map.txt: Is a directory\n",
            result.out);
}

TEST_F(findlocalemap_search, environmentvariable) {
  // This map would be found if the variable did not come first, so it shows both that the variable
  // wins and that its failure ends the search.
  writefile("/cwd/locale_map.txt", "");
  writefile("/named.txt", "");
  setenv("UNITSLOCALEMAP", (tmp + "/named.txt").c_str(), 1);
  EXPECT_EQ(tmp + "/named.txt", find(SEARCH_REPORT).path);

  // A missing file is reported and no other place is tried.
  setenv("UNITSLOCALEMAP", (tmp + "/missing.txt").c_str(), 1);
  found report = find(SEARCH_REPORT);
  EXPECT_EQ("", report.path);
  EXPECT_EQ("quorvex: cannot open locale map '" + tmp +
                "/missing.txt'\n  specified in UNITSLOCALEMAP environment "
                "variable. No such file or directory\n",
            report.err);
  // Even trace mode prints nothing here: tracing covers the program, data and first data file
  // directories, not the file the variable names.
  found quiet = find(SEARCH_TRACE);
  EXPECT_EQ("", quiet.path);
  EXPECT_EQ("", quiet.out + quiet.err);

  setenv("UNITSLOCALEMAP", "", 1);  // empty counts as not set
  EXPECT_EQ("locale_map.txt", find(SEARCH_REPORT).path);
}

TEST_F(findlocalemap_search, noprogramdirectory) {
  // TearDown's later free is harmless, as it then gets null.
  free(progdir);
  progdir = nullptr;
  // These modes have to run before SEARCH_REPORT, which sets fatal for good. Trace mode prints
  // nothing because the search returns before it has a candidate to trace.
  for (int mode : {int(SEARCH_QUIET), int(SEARCH_TRACE), 0}) {
    found result = find(mode);
    EXPECT_EQ("", result.path + result.out + result.err);
    EXPECT_FALSE(fatal);
  }
  // Reporting mode says so and leaves the ending to the caller.
  found result = find(SEARCH_REPORT);
  EXPECT_EQ("", result.path + result.out);
  EXPECT_EQ("quorvex: cannot find locale map--program directory not set\n", result.err);
  EXPECT_TRUE(fatal);
}

TEST_F(remaplocale_lines, matching) {
  // The "aa_AA" line has 5 + 74 = 79 characters before "cut", so its tab lies past the limit and
  // the line is skipped. "bb_BB" and its tab take 6 of the 79, which leaves 73 of the 80 v's. The
  // 9000 w's span three blocks of 4096, which tests skipping across reads.
  writefile("/map.txt",
            "# locale map\n"
            "\n"
            "no tab on this line\n"
            "en_GB\ten_UK\n"
            "  fr_FR  \t  fr value  # the French one\n"
            "de_DE\tde_AT\n"
            "de_DE\tsecond\n"
            "es_ES\t\tx\ty \n"
            "it#IT\tafter a comment\n"
            "ja_JP\tja_X\r\n"
            "aa_AA" + std::string(74, ' ') + "cut\there\n"
            "bb_BB\t" + std::string(80, 'v') + "\n" +
            std::string(9000, 'w') + "\n"  // longer than a block read at once
            "cc_CC\tafter the long line\r\n"
            "last\tno newline");
  const struct {
    const char *locale;
    std::string mapped;
  } cases[] = {
      {"en_GB", "en_UK"},
      {"en-GB", "en_UK"},           // the locale's '-' becomes '_'
      {"pt-BR", "pt_BR"},           // even when nothing matches
      {"En_GB", "En_GB"},           // case matters
      {"fr_FR", "fr value"},        // spaces trimmed, comment dropped
      {"de_DE", "de_AT"},           // the first match wins
      {"es_ES", "\tx\ty"},          // only spaces are trimmed
      {"it", "it"},                 // the tab was inside the comment
      {"ja_JP", "ja_X"},            // "\r\n" ends a line
      {"cut", "cut"},               // past 79 characters nothing is read
      {"bb_BB", std::string(73, 'v')},  // the first 79 characters
      {"cc_CC", "after the long line"},
      {"last", "no newline"},
      {"no tab on this line", "no tab on this line"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.locale);
    // Set afresh for each row, since the previous translation replaced the name.
    setlocalename(c.locale);
    remaplocale((tmp + "/map.txt").c_str());
    EXPECT_EQ(c.mapped, localename);
  }
}

TEST_F(remaplocale_lines, unreadablemap) {
  setlocalename("en-US");
  testing::internal::CaptureStderr();
  remaplocale((tmp + "/missing.txt").c_str());
  EXPECT_EQ("quorvex: cannot open locale map '" + tmp +
                "/missing.txt'. No such file or directory\n",
            testing::internal::GetCapturedStderr());
  // The dash survives because remaplocale returns on a failed open before it changes '-' to '_'.
  EXPECT_STREQ("en-US", localename);
}

}  // namespace
