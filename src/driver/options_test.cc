// options_test.cc: the command line, the usage text and the pager choice.
#include "driver/lineedit.h"
#include "driver/options.h"
#include "output/pager.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <getopt.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/alloc.h"
#include "driver/session.h"
#include "core/settings.h"
#include "env/discovery.h"
#include "env/textwidth.h"
#include "support/testsupport.h"

namespace {

// The usage text, written to memory.
std::string usagetext() {
  // Calls writeusage directly, so neither the pager nor the terminal's height plays a part.
  memorystream text;
  outputsink out{text.stream, nullptr};
  writeusage(out);
  return text.str();
}

// What the report says of line editing in this build.
std::string readlinewords() {
  return lineeditavailable() ? "With readline" : "Without readline";
}

// SetUp and TearDown walk this list in the same order: saved[i] and wasset[i] belong to
// VARIABLES[i].
const char *const VARIABLES[] = {"UNITSFILE", "MYUNITSFILE", "UNITSLOCALEMAP",
                                 "UNITS_SYSTEM"};

// Matches only while progname is "quorvex", which SetUp arranges.
const char HINT[] = "\nTry 'quorvex --help' for more information.\n";

// Callback for nftw. remove deletes files and empty directories alike, and a result other than 0
// stops the walk.
int removeentry(const char *path, const struct stat *, int, struct FTW *) {
  return remove(path);
}

// A file that cannot be opened reads as empty, so comparing with "" does not show that the file
// exists.
std::string readfile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is destroyed at the end of the statement, which closes the file, so the
// text can be read as soon as this returns.
void writefile(const std::string &path, const std::string &text) {
  std::ofstream(path) << text;
}

// Counts only lines that end in a newline: "a\nb\n" gives two, "a\nb" gives one, and an empty line
// gives an empty string. A test that relies on the count therefore has to check the final newline
// itself.
std::vector<std::string> splitlines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  while ((end = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

struct outcome {
  std::string out, err;
};

// Default settings, a fresh program directory with no data file, a current
// directory of its own and none of the search variables set.
class optionsfixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *name : VARIABLES) {
      // A variable that is unset and one that is set but empty both save as "", so wasset records
      // which it was and TearDown can restore either state.
      const char *value = getenv(name);
      saved.push_back(value ? value : "");
      wasset.push_back(value != nullptr);
      unsetenv(name);
    }
    // mkdtemp writes the final name over the six X characters, so this must be an array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quorvexoptsXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    tmp = pattern;
    // With a null buffer getcwd allocates the result, which is freed once it has been copied.
    char *cwd = getcwd(nullptr, 0);
    oldcwd = cwd;
    free(cwd);
    ASSERT_EQ(0, chdir(tmp.c_str()));
    // These saves keep the pointers, not the texts, so what they point to must stay untouched
    // until TearDown hands them back.
    savedprogname = progname;
    savedprogdir = progdir;
    saveddatadir = datadir;
    savedhomedir = homedir;
    savedhomeerror = homeerror;
    progname = "quorvex";
    // progdir carries a closing slash and homedir does not. Both are heap copies because TearDown
    // frees them.
    progdir = dupstr((tmp + "/").c_str(), nullptr);
    datadir = nullptr;
    homedir = dupstr(tmp.c_str(), nullptr);
    homeerror = nullptr;
    // The version report shows the UTF-8 state and the locale, so both are fixed here for the
    // expected text to hold on any machine.
    utf8active = 0;
    setlocalename("en_US");
    unitsfiles[0] = nullptr;
    setdefaults(testsession().settings);
  }

  void TearDown() override {
    for (size_t i = 0; i < saved.size(); i++) {
      if (wasset[i])
        setenv(VARIABLES[i], saved[i].c_str(), 1);
      else
        unsetenv(VARIABLES[i]);
    }
    // Leaves the temporary directory before deleting it, so later tests start from a directory
    // that still exists.
    EXPECT_EQ(0, chdir(oldcwd.c_str()));
    // FTW_DEPTH visits a directory after its contents, when remove can delete it; FTW_PHYS keeps
    // the walk from following symbolic links out of the tree.
    nftw(tmp.c_str(), removeentry, 16, FTW_DEPTH | FTW_PHYS);
    // The test's own copies are freed while the globals still point to them; after the restoring
    // lines below, the same calls would free the saved ones.
    free(progdir);
    free(homedir);
    progname = savedprogname;
    progdir = savedprogdir;
    datadir = saveddatadir;
    homedir = savedhomedir;
    homeerror = savedhomeerror;
    setdefaults(testsession().settings);
  }

  // Calls processargs with the program name and args; the argument texts
  // live as long as the test.
  int run(std::vector<std::string> args, char **have = nullptr,
          char **want = nullptr) {
    // The program name becomes argv[0], which shifts the rest: args[i] is found in storage[i + 1].
    args.insert(args.begin(), "quorvex");
    // Ends the texts of the previous run. Pointers that run left in the settings, such as log and
    // units, and its have text must be checked before the next call.
    storage.clear();
    for (const std::string &arg : args)
      storage.emplace_back(arg.begin(), arg.end()), storage.back().push_back(0);
    // Pointers are taken only once every text has its closing null, since appending that byte may
    // move a text in memory.
    argv.clear();
    for (std::vector<char> &arg : storage)
      argv.push_back(arg.data());
    // The closing null follows the C convention for argv and is not counted in the argc passed
    // below, which is args.size() with the program name included.
    argv.push_back(nullptr);
    char *havetext = nullptr, *wanttext = nullptr;
    // Zero, not 1, makes GNU getopt start afresh, dropping the scan state left by the previous run
    // in this process.
    optind = 0;
    int result = processargs(testsession(), static_cast<int>(args.size()), argv.data(),
                             have ? have : &havetext, want ? want : &wanttext);
    return result;
  }

  // Runs processargs in a child that must exit with status; what it wrote
  // to each stream comes back whole.
  outcome runexit(int status, const std::vector<std::string> &args) {
    // The output goes through files because EXPECT_EXIT matches only stderr, and only against a
    // pattern. A run that returns instead of exiting fails the check. Settings changed in the
    // child do not reach the parent.
    std::string outpath = tmp + "/stdout", errpath = tmp + "/stderr";
    // Empties the buffers before the child is created, or it could inherit unwritten output and
    // write it a second time.
    fflush(nullptr);
    EXPECT_EXIT(
        {
          freopen(outpath.c_str(), "w", stdout);
          freopen(errpath.c_str(), "w", stderr);
          run(args);
        },
        testing::ExitedWithCode(status), "");
    // Both files are opened with "w" by the next call, so each outcome holds the output of one
    // child only.
    return {readfile(outpath), readfile(errpath)};
  }

  void adddatafile() {
    // The search goes by this file name; one primitive unit is enough content, since these tests
    // only look for the file.
    writefile(tmp + "/definitions.units", "m !\n");
  }

  std::string tmp, oldcwd;
  std::vector<std::string> saved;
  std::vector<bool> wasset;
  std::vector<std::vector<char>> storage;
  // Points into storage, so it is valid only as long as storage is unchanged.
  std::vector<char *> argv;
  const char *savedprogname;
  char *savedprogdir, *saveddatadir, *savedhomedir, *savedhomeerror;
};

using options_args = optionsfixture;
using options_usage = optionsfixture;

// Each row names the field an option should change. The pointers stay valid across rows because
// the defaults are written into the same settings object. Rows with two options, such as --oldstar
// --newstar, show that the later one wins.
TEST_F(options_args, optionssettheirsettings) {
  static const struct {
    std::vector<std::string> args;
    int *field;
    int value;
  } cases[] = {
      {{"-v"}, &testsession().settings.display.verbose, 2},
      {{"--compact"}, &testsession().settings.display.verbose, 0},
      {{"-q"}, &testsession().settings.run.quiet, 1},
      {{"--silent"}, &testsession().settings.run.quiet, 1},
      {{"-s"}, &testsession().settings.display.strict, 1},
      {{"-1"}, &testsession().settings.display.oneline, 1},
      {{"-n"}, &testsession().settings.display.unitlists, 0},
      {{"-r"}, &testsession().settings.display.round, 1},
      {{"-S"}, &testsession().settings.display.showfactor, 1},
      {{"-p"}, &testsession().settings.lexer.minus, 0},
      {{"-p", "--minus"}, &testsession().settings.lexer.minus, 1},
      {{"--oldstar"}, &testsession().settings.lexer.oldstar, 1},
      {{"--oldstar", "--newstar"}, &testsession().settings.lexer.oldstar, 0},
      {{"-c"}, &testsession().settings.run.check, 1},
      {{"--check-verbose"}, &testsession().settings.run.check, 2},
      {{"--verbose-check"}, &testsession().settings.run.check, 2},
      {{"--list-units"}, &testsession().settings.run.listunits, 1},
      {{"--conformable"}, &testsession().settings.run.conformable, 1},
      // unambiguous abbreviations of long options
      {{"--comp"}, &testsession().settings.display.verbose, 0},
      {{"--conf"}, &testsession().settings.run.conformable, 1},
      {{"--dig", "5"}, &testsession().settings.number.digits, 5},
      {{"--digits=6"}, &testsession().settings.number.digits, 6},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0]);
    // Without this reset a value from an earlier row could make a later one pass: -v and
    // --compact, for instance, write the same field.
    setdefaults(testsession().settings);
    EXPECT_EQ(1, run(c.args));
    EXPECT_EQ(c.value, *c.field);
  }
}

TEST_F(options_args, tersesetsfourflags) {
  // The -v comes first so that verbose is 2 before --terse; the 0 expected below then has to come
  // from --terse.
  EXPECT_EQ(1, run({"-v", "--terse"}));
  EXPECT_EQ(1, testsession().settings.display.oneline);
  EXPECT_EQ(1, testsession().settings.run.quiet);
  EXPECT_EQ(1, testsession().settings.display.strict);
  EXPECT_EQ(0, testsession().settings.display.verbose);
}

TEST_F(options_args, namedvalues) {
  EXPECT_EQ(1, run({"-l", "de_DE.UTF-8", "--log", "conv.log", "-u", "GAUSS"}));
  EXPECT_STREQ("de_DE", localename);
  EXPECT_STREQ("conv.log", testsession().settings.run.log);
  EXPECT_STREQ("gauss", testsession().settings.run.units);
  // Index 6 counts the program name as 0, then -l, its value, --log, its value and -u as 1 to 5.
  EXPECT_STREQ("gauss", storage[6].data());  // lower-cased in place
  // Asserted first because the comparison below needs a text. The variable is visible here since
  // run works in this process; TearDown restores it.
  ASSERT_NE(nullptr, getenv("UNITS_SYSTEM"));
  EXPECT_STREQ("gauss", getenv("UNITS_SYSTEM"));
}

// An excess of digits is a warning and not an error, so run still returns 1 in every row. An empty
// warning means that nothing at all may appear on stderr.
TEST_F(options_args, digits) {
  static const struct {
    std::vector<std::string> args;
    int digits;
    char type;
    const char *warning;
  } cases[] = {
      {{"-d", "7"}, 7, 'g', ""},
      {{"-d", "15"}, 15, 'g', ""},
      {{"-d", "max"}, 15, 'g', ""},
      {{"-e", "-d", "max"}, 15, 'e', ""},
      {{"-d", "20"}, 15, 'g',
       "quorvex: too many significant digits (20) for 'g' format--using "
       "maximum value (15)\n"},
      // checked after all options, so a later -e counts
      {{"-d", "20", "-e"}, 15, 'e',
       "quorvex: too many significant digits (20) for 'e' format--using "
       "maximum value (15)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 1]);
    setdefaults(testsession().settings);
    // Capturing starts anew for each row, and reading the text ends it, so a warning cannot spill
    // into the next row.
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, run(c.args));
    EXPECT_EQ(c.warning, testing::internal::GetCapturedStderr());
    EXPECT_EQ(c.digits, testsession().settings.number.digits);
    EXPECT_EQ(c.type, testsession().settings.number.formattype);
  }
}

// getopt takes the word after -d as its argument even when it begins with a dash, so "-3" reaches
// setdigits as a number. Each row runs in a child because setdigits exits.
TEST_F(options_args, baddigits) {
  static const struct {
    const char *text;
    const char *message;
  } cases[] = {
      {"0", "quorvex: number of significant digits must be positive\n"},
      {"-3", "quorvex: number of significant digits must be positive\n"},
      {"5x",
       "quorvex: invalid significant digits (5x)--integer value or 'max' "
       "required\n"},
      {"maxi",
       "quorvex: invalid significant digits (maxi)--integer value or 'max' "
       "required\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    outcome result = runexit(1, {"-d", c.text});
    EXPECT_EQ(c.message, result.err);
    EXPECT_EQ("", result.out);
  }
}

// In the second row -o discards the pending "5" before it is ever converted, so digits stays at
// its default of 8. In the fourth the letter set by -e survives although the format from -o is the
// one in force.
TEST_F(options_args, laterofdigitsandformatwins) {
  static const struct {
    std::vector<std::string> args;
    const char *format;
    int digits;
    char type;
  } cases[] = {
      {{"-o", "%.3f", "-d", "5"}, nullptr, 5, 'g'},
      {{"-d", "5", "-o", "%.3f"}, "%.3f", 8, 'g'},
      {{"-o", "%.3f", "-e"}, nullptr, 8, 'e'},
      {{"-e", "--output-format", "%.3f"}, "%.3f", 8, 'e'},
      {{"-o", "%.3f", "-o", "%8.2f"}, "%8.2f", 8, 'g'},
  };
  for (const auto &c : cases) {
    // Each row must hold at least three words, since this label reads the third.
    SCOPED_TRACE(c.args[0] + " " + c.args[2]);
    setdefaults(testsession().settings);
    EXPECT_EQ(1, run(c.args));
    if (c.format) {
      ASSERT_NE(nullptr, testsession().settings.number.format);
      EXPECT_STREQ(c.format, testsession().settings.number.format);
    } else {
      EXPECT_EQ(nullptr, testsession().settings.number.format);
    }
    EXPECT_EQ(c.digits, testsession().settings.number.digits);
    EXPECT_EQ(c.type, testsession().settings.number.formattype);
  }
}

TEST_F(options_args, filelist) {
  // The file must exist before the run, because an empty -f name is turned into its path while the
  // options are read.
  adddatafile();
  EXPECT_EQ(1, run({"-f", "", "--file", "extra.units"}));
  ASSERT_EQ(2, testsession().settings.run.nfiles);
  EXPECT_EQ(tmp + "/definitions.units", testsession().settings.run.file[0]);
  EXPECT_STREQ("extra.units", testsession().settings.run.file[1]);
  EXPECT_EQ(nullptr, testsession().settings.run.file[2]);

  // Fills the list to its limit with f0 to f24, so the last name sits at index 24 and the closing
  // null at 25. The literal indexes assume MAXUNITSFILES is 25.
  std::vector<std::string> args;
  for (int i = 0; i < MAXUNITSFILES; i++)
    args.insert(args.end(), {"-f", "f" + std::to_string(i)});
  setdefaults(testsession().settings);
  EXPECT_EQ(1, run(args));
  EXPECT_EQ(MAXUNITSFILES, testsession().settings.run.nfiles);
  EXPECT_STREQ("f24", testsession().settings.run.file[24]);
  EXPECT_EQ(nullptr, testsession().settings.run.file[25]);

  setdefaults(testsession().settings);
  // run works on its own copy of args, so the list still holds the 25 names without the program
  // name, and this adds the one too many.
  args.insert(args.end(), {"-f", "f25"});
  outcome result = runexit(1, args);
  EXPECT_EQ("At most 25 -f specifications are allowed\n", result.err);
}

TEST_F(options_args, emptyfilenamewithoutdatafile) {
  // The message comes from the search itself. The comparison is exact, so it also shows that this
  // error gets no "Try --help" hint.
  outcome result = runexit(1, {"-f", ""});
  EXPECT_EQ("quorvex: cannot find units file 'definitions.units'\n",
            result.err);
}

TEST_F(options_args, expressions) {
  char *have = nullptr, *want = nullptr;
  // With no operands the result is 1 and both pointers stay as they were.
  EXPECT_EQ(1, run({"-v"}, &have, &want));
  EXPECT_EQ(0, testsession().settings.run.quiet);

  EXPECT_EQ(0, run({"3 ft"}, &have, &want));
  EXPECT_STREQ("3 ft", have);
  EXPECT_EQ(nullptr, want);
  EXPECT_EQ(1, testsession().settings.run.quiet);

  // The reset matters here because the run above set quiet to 1, which would hide a failure to set
  // it again.
  setdefaults(testsession().settings);
  EXPECT_EQ(0, run({"inch", "-v", "cm"}, &have, &want));  // options mixed in
  EXPECT_STREQ("inch", have);
  ASSERT_NE(nullptr, want);
  EXPECT_STREQ("cm", want);
  EXPECT_EQ(1, testsession().settings.run.quiet);
  EXPECT_EQ(2, testsession().settings.display.verbose);
  // Only the second operand is a copy owned by the caller; have points into storage and must not
  // be freed.
  free(want);

  setdefaults(testsession().settings);
  EXPECT_EQ(0, run({"--conformable", "m"}, &have, &want));
  EXPECT_STREQ("m", have);
  EXPECT_EQ(nullptr, want);

  setdefaults(testsession().settings);
  EXPECT_EQ(1, run({"-c"}, &have, &want));
  EXPECT_EQ(1, testsession().settings.run.check);
}

// The comparison covers all of stderr. For -8 that is the hint alone, as getopt accepts the
// letter; the note on negative quantities stays away because the child's stderr is a file and not
// a terminal.
TEST_F(options_args, errors) {
  static const struct {
    std::vector<std::string> args;
    const char *message;
  } cases[] = {
      {{"3", "ft", "cm"}, "Too many arguments (maybe you need quotes).\n"},
      {{"-c", "m"},
       "Too many arguments (arguments are not allowed with -c).\n"},
      {{"--conformable", "m", "ft"},
       "Too many arguments (only one unit expression allowed with "
       "'--conformable').\n"},
      {{"-8"}, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0]);
    outcome result = runexit(1, c.args);
    EXPECT_EQ(std::string(c.message) + HINT, result.err);
  }
}

TEST_F(options_args, parsererrorsgetthehint) {
  // unknown, ambiguous (--verbose, --verbose-check, --version), no argument
  for (const char *arg : {"--bogus", "--ver", "-d"}) {
    SCOPED_TRACE(arg);
    outcome result = runexit(1, {arg});
    // Makes sure the text is longer than the hint, so the subtraction below cannot wrap around.
    // sizeof counts the closing null, hence the - 1.
    ASSERT_GT(result.err.size(), sizeof HINT - 1);
    // Only the end and the beginning are compared, because the wording between them belongs to the
    // C library.
    EXPECT_EQ(HINT, result.err.substr(result.err.size() - (sizeof HINT - 1)));
    EXPECT_EQ(0u, result.err.find("quorvex: "));  // the parser's own message
  }
}

// The verbosity in force after the last option decides the length: -I -t ends at 0 and prints one
// line, -t -I ends at 2 and adds the environment variables, and -V alone keeps the default between
// them.
TEST_F(options_args, versionreportafteralloptions) {
  static const std::vector<std::string> versiononly[] = {
      {"-t", "-V"}, {"-V", "-t"}, {"-I", "-t"}, {"--version", "--compact"},
      {"-V", "-t", "a", "b", "c"}};  // before the arguments are counted
  for (const auto &args : versiononly) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    outcome result = runexit(0, args);
    EXPECT_EQ("Quorvex version 2.26\n", result.out);
    EXPECT_EQ("", result.err);
  }

  const std::string head =
      "Quorvex version 2.26\n" + readlinewords() + ", with UTF-8 (disabled), locale "
      "en_US\n";
  outcome full = runexit(0, {"-t", "-I"});
  // Position 0 means the report begins with this text; what follows it may vary with the build.
  EXPECT_EQ(0u, full.out.find(head));
  EXPECT_NE(std::string::npos,
            full.out.find("Environment variable UNITSFILE not set\n"));

  outcome normal = runexit(0, {"-V"});
  EXPECT_EQ(0u, normal.out.find(head));
  EXPECT_NE(std::string::npos,
            normal.out.find("Default personal units file: unitdef.units\n"));
  EXPECT_EQ(std::string::npos, normal.out.find("Environment variable"));
}

TEST_F(options_args, unitsfilereport) {
  outcome missing = runexit(0, {"-U"});
  EXPECT_EQ("Units data file not found\n", missing.out);
  adddatafile();
  // -U exits inside the option loop, so neither the unknown option nor the bad digits after it
  // produce a message.
  outcome found = runexit(0, {"--unitsfile", "--bogus", "-d", "0"});
  EXPECT_EQ(tmp + "/definitions.units\n", found.out);
  EXPECT_EQ("", found.err);
}

TEST_F(options_usage, helpprintsusageandexits) {
  // The parent builds the expected text under the same program name and the same lack of a data
  // file as the child. The child's stdout is a file, so the text goes there and not to a pager.
  std::string text = usagetext();
  outcome result = runexit(0, {"-q", "--help", "--bogus", "a", "b", "c"});
  EXPECT_EQ(text, result.out);
  EXPECT_EQ("", result.err);
}

TEST_F(options_usage, text) {
  adddatafile();
  std::string text = usagetext();
  std::vector<std::string> lines = splitlines(text);
  ASSERT_EQ('\n', text.back());
  // This is the count USAGELINES promises to the pager; a line added to the usage text changes
  // both, and the fixed indexes below as well.
  ASSERT_EQ(42u, lines.size());

  EXPECT_EQ("", lines[0]);
  EXPECT_EQ("Usage: quorvex [options] ['from-unit' 'to-unit']", lines[1]);
  EXPECT_EQ("", lines[2]);
  EXPECT_EQ("Options:", lines[3]);

  // The options in their order, each description starting after 25
  // characters; the unit systems follow -u.
  static const char *const heads[] = {
      "-h, --help", "--list-units", "-c, --check", "--check-verbose",
      "--verbose-check", "-d, --digits", "-e, --exponential", "-f, --file",
      "-L, --log", "-l, --locale", "-m, --minus", "--oldstar", "--newstar",
      "-n, --nolists", "-S, --show-factor", "--conformable",
      "-o, --output-format", "-p, --product", "-q, --quiet", "--silent",
      "-s, --strict", "-v, --verbose", "--compact", "-1, --one-line",
      "-t, --terse", "-r, --round", "-U, --unitsfile", "-u, --units", "",
      "", "-V, --version", "-I, --info"};
  const std::string systems = std::string(28, ' ');
  for (size_t i = 0; i < sizeof heads / sizeof heads[0]; i++) {
    const std::string &line = lines[4 + i];
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 80u);
    if (!*heads[i]) {
      EXPECT_EQ(0u, line.find(systems));
      continue;
    }
    // A head that starts with two dashes has no short form and is indented by 8 instead of 4,
    // which lines its name up with the long names after "-h, ".
    std::string head = heads[i][1] == '-' ? std::string("        ") + heads[i]
                                          : std::string("    ") + heads[i];
    ASSERT_GT(line.size(), 25u);
    // The longest head, "-o, --output-format", takes 4 + 19 = 23 characters, which leaves two
    // spaces before the description.
    EXPECT_EQ(head + std::string(25 - head.size(), ' '), line.substr(0, 25));
    EXPECT_NE(' ', line[25]);
  }
  EXPECT_EQ("    -h, --help           show this help and exit", lines[4]);
  // Taken from the end of the line, so the description may change as long as the default closes
  // it: 13 characters here, 16 for the format below.
  EXPECT_EQ(" (default: 8)", lines[9].substr(lines[9].size() - 13));
  EXPECT_EQ(" (default: %.8g)", lines[20].substr(lines[20].size() - 16));
  EXPECT_EQ(systems + "gauss[ian],esu,emu,hlu,natural,natural-gauss,",
            lines[32]);
  EXPECT_EQ(systems + "hartree,planck,planck-red,si", lines[33]);

  EXPECT_EQ("", lines[36]);
  EXPECT_EQ("To learn about the available units look in '" + tmp +
                "/definitions.units'",
            lines[37]);
  EXPECT_EQ("", lines[38]);
  EXPECT_EQ("Please report bugs to the Quorvex authors.", lines[39]);
  EXPECT_EQ("", lines[40]);
  EXPECT_EQ("The manual: man quorvex.  At the prompt, 'help' shows a short guide.", lines[41]);
}

TEST_F(options_usage, textwithoutdatafile) {
  std::vector<std::string> lines = splitlines(usagetext());
  // One line fewer than with a data file, because the "not found" message has no blank line before
  // it; everything after it moves up by one.
  ASSERT_EQ(41u, lines.size());
  EXPECT_EQ("    -I, --info", lines[35].substr(0, 14));
  EXPECT_EQ("Units data file 'definitions.units' not found.", lines[36]);
  EXPECT_EQ("", lines[37]);
  EXPECT_EQ("Please report bugs to the Quorvex authors.", lines[38]);
}

// A terminal of 10 rows shows 10 lines itself and pipes 11 to the pager.
TEST_F(options_usage, pageronlyfortextslongerthantheterminal) {
  EXPECT_EQ(stdout, openpager(testsession(), INT_MAX));  // standard output is no terminal
  std::string paged = tmp + "/paged";
  std::string command = "cat > " + paged;
  // Flushed before the child is made, so it holds no copy of output still waiting in the parent.
  fflush(nullptr);
  // The child puts a pseudo-terminal of 10 rows in place of its stdout, so the test needs no real
  // terminal. Exit codes 2 to 6 tell which step failed. pclose waits for the pager command to
  // finish, so the file is complete when the parent reads it.
  EXPECT_EXIT(
      {
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) || unlockpt(master))
          exit(2);
        int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
        struct winsize size = {};
        size.ws_row = 10;
        size.ws_col = 80;
        if (terminal < 0 || ioctl(terminal, TIOCSWINSZ, &size) ||
            dup2(terminal, STDOUT_FILENO) < 0)
          exit(3);
        testsession().pager = command.c_str();
        if (openpager(testsession(), 10) != stdout)
          exit(4);
        FILE *pipe = openpager(testsession(), 11);
        if (pipe == stdout)
          exit(5);
        fputs("through the pager\n", pipe);
        exit(pclose(pipe) == 0 ? 0 : 6);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ("through the pager\n", readfile(paged));
}

}  // namespace
