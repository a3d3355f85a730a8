// reader_test.cc: reading data files: logical lines, line preparation,
// directives, includes, the hand-off to the definition kinds and the counters.
#include "database/reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "algebra/tables.h"
#include "algebra/unitvalue.h"
#include "common/alloc.h"
#include "core/settings.h"
#include "env/textwidth.h"
#include "support/testsupport.h"
#include "algebra/database.h"

namespace {

// A private folder of data files, removed with its contents.
struct scratchfolder {
  // Holds no trailing slash. write() and the tests that build expected file names add "/"
  // themselves.
  std::string path;
  scratchfolder() {
    // mkdtemp replaces the six X's in place, so the template must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/quorvexreaderXXXXXX";
    path = mkdtemp(name);
  }
  ~scratchfolder() { std::filesystem::remove_all(path); }
  // Writes text byte for byte to name inside the folder; returns its path.
  std::string write(const std::string &name, const std::string &text) {
    // Names may contain subfolders, such as "sub/leaf.units"; the missing ones are created before
    // the file is opened. An existing file of the same name is replaced, so a test can write
    // t.units several times.
    std::string full = path + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    FILE *file = fopen(full.c_str(), "wb");
    // Written by length and not as a C string, so NUL bytes in text would reach the file too.
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return full;
  }
};

// The outcome of one read() call. The counts belong to that reading alone, because read() starts
// them at zero.
struct readresult {
  int code;
  std::string messages;  // the folder's path shows as DIR
  int units, prefixes, functions;
  std::string prompt;  // the prompt prefix the reading gave back
};

// Goes on searching behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would match at every step and the
// loop would not end.
std::string replaceall(std::string text, const std::string &from, const std::string &to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// Gives each test its own scratch folder and default settings. The database comes from
// testdatabase() and the fixture removes no entries from it, so within a test the entries of one
// reading are still there for the next. A check that a unit is absent therefore has to come before
// any reading that defines it.
class reader : public testing::Test {
 protected:
  // Sets the process-wide values the expected results rest on. progname starts the messages, en_US
  // decides which !locale blocks are read, and RD_COLOUR is the variable that the !var tests match
  // against.
  void SetUp() override {
    progname = "quorvex";
    utf8active = 0;
    setlocalename("en_US");
    setenv("RD_COLOUR", "blue", 1);
  }
  // Runs after a failed assertion too, so the variable does not stay in the environment of later
  // tests.
  void TearDown() override { unsetenv("RD_COLOUR"); }

  std::string file(const std::string &name, const std::string &text) {
    return folder.write(name, text);
  }

  // Reads path in a new context, taking only check, quiet and log from the fixture. The count of
  // files and the prompt prefix so start afresh on each call, and !var and !set work on the
  // process's environment. A depth above 0 makes the reading behave as if it were already that
  // many includes deep.
  readresult read(const std::string &path, int depth = 0) {
    memorystream messages;
    // The counters must start at zero, since readunits adds to what they hold instead of setting
    // them.
    readresult r{0, "", 0, 0, 0, ""};
    readcontext rc;
    rc.check = reading.check;
    rc.quiet = reading.quiet;
    rc.log = reading.log;
    r.code = readunits(testdatabase(), rc, path.c_str(), messages.stream, &r.units, &r.prefixes,
                       &r.functions, depth);
    // The folder's name differs on every run; with DIR in its place the messages can be compared
    // with fixed text.
    r.messages = replaceall(messages.str(), folder.path, "DIR");
    r.prompt = rc.promptprefix;
    return r;
  }

  // Reads text as the file DIR/t.units.
  readresult readtext(const std::string &text) { return read(file("t.units", text)); }

  scratchfolder folder;
  readcontext reading;  // the check, quiet and log of the readings
};

// Gives null for an unknown unit, so one call serves both to compare a definition and to check
// that a unit is absent.
const char *definitionof(const char *name) {
  unitentry *entry = findunit(testcontext(), name);
  return entry ? entry->definition : nullptr;
}

// Runs fn with the C library in a UTF-8 locale and UTF-8 mode on.
void inutf8mode(const std::function<void()> &fn) {
  // The string setlocale returns may be overwritten by the next call, so it is copied before the
  // locale changes.
  std::string saved = setlocale(LC_CTYPE, nullptr);
  // A failed assertion returns from this helper at once: where the locale does not exist, fn does
  // not run and utf8active stays 0.
  ASSERT_NE(nullptr, setlocale(LC_CTYPE, "C.UTF-8"));
  utf8active = 1;
  fn();
  // Reached also when an assertion inside fn fails, because that leaves only fn itself. Later
  // tests so get back byte mode and the former locale.
  utf8active = 0;
  setlocale(LC_CTYPE, saved.c_str());
}

// The counter follows physical lines, not logical ones. In the first case "ab\" and "cd" join into
// "abcd\n" and the counter goes to 2; the next call returns "ef", without a newline because the
// input has none, and the counter goes to 3.
TEST(readerlines, joinsbackslashnewline) {
  static const struct {
    std::string input;
    std::vector<std::string> lines;  // what successive calls return
    std::vector<int> numbers;        // the line counter after each call
  } cases[] = {
      {"ab\\\ncd\nef", {"abcd\n", "ef"}, {2, 3}},
      {"a\\\n\\\nb\n", {"ab\n"}, {3}},
      {"ab\\\r\ncd\r\n", {"abcd\n"}, {2}},
      {"a\\b\n", {"a\\b\n"}, {1}},  // only a backslash before the newline joins
      {"abc\\\nde\nlast\n", {"abcde\n", "last\n"}, {2, 3}},
      {"ab\\\ncdefgh\\\nij\n", {"abcdefghij\n"}, {3}},
      {"x\\", {"x\\"}, {1}},                    // a backslash at the very end stays
      {std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}, {1}},  // NUL bytes are kept
      {"cr\rin\n", {"cr\rin\n"}, {1}},            // a lone carriage return stays
  };
  // The stream reader (standard input) and the buffer reader (data files)
  // read the same lines.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.input);
    // fmemopen wants a writable buffer and the cases are const, hence the copy. Its size is passed
    // explicitly, so the case with a NUL byte is read to its end.
    std::string input = c.input;
    FILE *stream = fmemopen(&input[0], input.size(), "r");
    const char *p = input.data(), *end = p + input.size();
    std::string text, buffered;
    // Set once per case and not per call: the readers add to the counter, so it runs on through
    // the successive lines.
    int line = 0, bufferline = 0;
    for (size_t i = 0; i < c.lines.size(); i++) {
      ASSERT_EQ(LINE_READ, readlogicalline(stream, text, &line));
      ASSERT_EQ(LINE_READ, readlogicalline(&p, end, buffered, &bufferline));
      EXPECT_EQ(c.lines[i], text);
      EXPECT_EQ(c.lines[i], buffered);
      EXPECT_EQ(c.numbers[i], line);
      EXPECT_EQ(c.numbers[i], bufferline);
    }
    // Once the input is used up, a further call reports the end and leaves the counter alone, also
    // where the last line had no newline.
    EXPECT_EQ(LINE_END, readlogicalline(stream, text, &line));
    EXPECT_EQ(LINE_END, readlogicalline(&p, end, buffered, &bufferline));
    EXPECT_EQ(c.numbers.back(), line);
    EXPECT_EQ(c.numbers.back(), bufferline);
    fclose(stream);
  }
}

// Each message reaches the error stream in one write, however many bytes
// it has, so that a reading with many messages costs one call each and an
// image records them whole.
TEST_F(reader, messageswrittenwhole) {
  // Receives one element for each call of the write callback below, so its size is the number of
  // writes.
  std::vector<std::string> writes;
  cookie_io_functions_t io{nullptr,
                           [](void *cookie, const char *data, size_t size) -> ssize_t {
                             static_cast<std::vector<std::string> *>(cookie)->emplace_back(data, size);
                             // Reporting the full size tells the stream that all bytes were taken;
                             // a smaller number would count as a write error.
                             return static_cast<ssize_t>(size);
                           },
                           nullptr, nullptr};
  FILE *errors = fopencookie(&writes, "w", io);
  // Without a buffer, the stream cannot gather several messages into one write, which would hide
  // how they were issued. setvbuf has to come before the first output to the stream.
  setvbuf(errors, nullptr, _IONBF, 0);
  int units = 0;
  readunits(testdatabase(), file("t.units", "!bogus\nrdwhole\n!include missing.units\n").c_str(),
            errors, &units, nullptr, nullptr);
  fclose(errors);
  // The unknown directive and the word without a definition give one message each. The missing
  // include gives two: that the file cannot be read, and where it was included.
  ASSERT_EQ(4u, writes.size());
  EXPECT_EQ("quorvex: error in units file 'DIR/t.units' line 1\n",
            replaceall(writes[0], folder.path, "DIR"));
  EXPECT_EQ("quorvex:   file was included at line 3 of file 'DIR/t.units'\n",
            replaceall(writes[3], folder.path, "DIR"));
}

// A file longer than the limit is read up to its last whole line within
// it, and says so; a character device that never ends is cut the same way.
TEST_F(reader, filelimit) {
  // The zeros contain no newline, so the whole input is one line. The limits for a line and for a
  // file are both 67108864 bytes, and here it is the message about the line that appears.
  readresult r = read("/dev/zero");
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  EXPECT_EQ("quorvex: line 1 of '/dev/zero' is longer than 67108864 bytes; the rest of the "
            "file is not read\n",
            r.messages);
  std::string big = "rdlimitfirst 1 m\n";
  // The first line takes 17 bytes and the row of '#' fills up to 10 bytes below the limit. After
  // its newline 9 bytes remain, but the rdlimitcut line needs 15, so the limit falls inside that
  // line and it must be dropped whole.
  big += std::string(MAXFILEBYTES - big.size() - 10, '#') + "\nrdlimitcut 2 m\n";
  r = readtext(big);
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  EXPECT_EQ("quorvex: 'DIR/t.units' is longer than 67108864 bytes; the rest of the file is not "
            "read\n",
            r.messages);
  // The reading returns an error, yet what was defined before the cut stays in the database.
  EXPECT_STREQ("1 m", definitionof("rdlimitfirst"));
  EXPECT_EQ(nullptr, definitionof("rdlimitcut"));
}

// A line without end (a device of zeros, say) stops at the limit and leaves
// the rest unread, in time linear in its length.
TEST(readerlines, overlonglinestops) {
  std::string input(MAXLINELENGTH + 10, 'x');
  FILE *stream = fmemopen(&input[0], input.size(), "r");
  std::string text;
  int line = 0;
  // The input is ten bytes longer than the limit and has no newline. The first call stops with
  // exactly MAXLINELENGTH bytes in text.
  EXPECT_EQ(LINE_TOOLONG, readlogicalline(stream, text, &line));
  EXPECT_EQ(MAXLINELENGTH, text.size());
  // The next call carries on where the first stopped and returns the ten remaining bytes as an
  // ordinary line.
  EXPECT_EQ(LINE_READ, readlogicalline(stream, text, &line));
  EXPECT_EQ("xxxxxxxxxx", text);
  fclose(stream);
}

// Each input line shows one step of the preparation. A comment ending in a backslash takes the
// next line with it; control characters and the no-break space act as blanks; the multiplication
// sign becomes '*' and the minus sign '-', which makes rdminus a prefix. A '!' after leading
// blanks starts a unit name, not a directive. Some literals are split because a hex escape would
// otherwise take in the digit that follows.
TEST_F(reader, preparesdefinitionlines) {
  readresult r = readtext(
      "\xEF\xBB\xBFrdbom 1 m\n"
      "# a note that goes on \\\n"
      "rdswallowed 1 m\n"
      "rdcont 1 \\\n"
      "m\n"
      "rdtab\t2 m\t\n"
      "   rdindent 3 m\n"
      " !rdbang 4 m\n"
      "rdhash 5 m # five\n"
      "rdctl\x01" "6\x7f" "m\n"
      "rdnbsp\xc2\xa0" "7 m\n"
      "rdtimes 2\xc3\x97" "4 m\n"
      "rdminus\xe2\x88\x92 10\n"
      "rdcrlf 8 m\r\n"
      "rdcrcont 9 \\\r\n"
      "m\r\n"
      "rdlatin\xe9 1 m\n"
      "rdlonely\n"
      " !rdbare\n");
  // The two words without a definition make the whole reading return an error, though the other
  // lines are still taken in.
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  EXPECT_EQ(
      "quorvex: unit 'rdlonely' lacks a definition at line 18 of 'DIR/t.units'\n"
      "quorvex: unit '!rdbare' lacks a definition at line 19 of 'DIR/t.units'\n",
      r.messages);
  static const struct {
    const char *name;
    const char *definition;
    int line;
  } units[] = {
      {"rdbom", "1 m", 1},       {"rdcont", "1 m", 5},      {"rdtab", "2 m", 6},
      {"rdindent", "3 m", 7},    {"!rdbang", "4 m", 8},     {"rdhash", "5 m", 9},
      {"rdctl", "6 m", 10},      {"rdnbsp", "7 m", 11},     {"rdtimes", "2*4 m", 12},
      {"rdcrlf", "8 m", 14},     {"rdcrcont", "9 m", 16},   {"rdlatin\xe9", "1 m", 17},
  };
  for (const auto &u : units) {
    SCOPED_TRACE(u.name);
    unitentry *entry = findunit(testcontext(), u.name);
    ASSERT_NE(nullptr, entry);
    EXPECT_STREQ(u.definition, entry->definition);
    EXPECT_EQ(u.line, entry->line);
    EXPECT_EQ(folder.path + "/t.units", entry->file);
  }
  // The word belongs to the comment continued from the line above it.
  EXPECT_EQ(nullptr, findunit(testcontext(), "rdswallowed"));
  prefixentry *minus = findprefix(testdatabase(), "rdminus");
  ASSERT_NE(nullptr, minus);
  EXPECT_STREQ("rdminus", minus->name);
  EXPECT_STREQ("10", minus->definition);
  // One for each row of the table. rdminus counts as a prefix, and the two lines without a
  // definition are not counted.
  EXPECT_EQ(12, r.units);
  EXPECT_EQ(1, r.prefixes);
}

TEST_F(reader, byteordermarkonlyonthefirstline) {
  readresult r = readtext(
      "\xEF\xBB\xBFrdbomcont 1 \\\n"
      "m\n"
      "\xEF\xBB\xBFrdbomthree 1 m\n");
  EXPECT_EQ(ERR_NONE, r.code);
  EXPECT_EQ("", r.messages);
  EXPECT_STREQ("1 m", definitionof("\xEF\xBB\xBFrdbomcont"));
  EXPECT_EQ(nullptr, findunit(testcontext(), "rdbomcont"));
  EXPECT_NE(nullptr, findunit(testcontext(), "\xEF\xBB\xBFrdbomthree"));
  EXPECT_EQ(nullptr, findunit(testcontext(), "rdbomthree"));
}

TEST_F(reader, longlogicallines) {
  // The backslash lands on the last byte of the first 100-byte read.
  std::string head = "rdlongcont ";
  // "rdlongcont " has 11 bytes, and 43 times "2 " brings it to 97. The "3" makes 98, so the
  // backslash is byte 99 and the newline byte 100.
  while (head.size() < 97)
    head += "2 ";
  head += "3";
  ASSERT_EQ(98u, head.size());
  std::string longdef;
  for (int i = 0; i < 70; i++)
    longdef += "1 ";
  // 70 times "1 " and the "m" make 141 bytes, so the rdlong line is longer than 100 bytes without
  // any continuation.
  longdef += "m";
  readresult r = readtext(head + "\\\n m\nrdlong " + longdef + "\nrdlonglack\n");
  EXPECT_EQ("quorvex: unit 'rdlonglack' lacks a definition at line 4 of 'DIR/t.units'\n",
            r.messages);
  // Joining removes just the backslash and the newline. The blank between "3" and "m" is the one
  // that begins the second physical line.
  EXPECT_EQ(head.substr(11) + " m", definitionof("rdlongcont"));
  EXPECT_EQ(2, findunit(testcontext(), "rdlongcont")->line);
  EXPECT_EQ(longdef, definitionof("rdlong"));
  EXPECT_EQ(3, findunit(testcontext(), "rdlong")->line);
}

// A backslash joins lines only when a newline follows it. As the last byte of the file it is kept,
// so the loop checks that the unit exists but not its text.
TEST_F(reader, lastbackslashwithoutnewlineendsthefile) {
  static const struct {
    const char *text;
    const char *name;  // a unit the file defines
    bool clean;        // false: a kept backslash may make a bad last line
  } cases[] = {
      {"rdeofok 1 m\nrdeofbs 2 m\\", "rdeofbs", true},
      {"rdeofjoin 3 m\\\n", "rdeofjoin", true},
      {"rdeofalone 1 m\n\\", "rdeofalone", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    readresult r = readtext(c.text);
    if (c.clean) {
      EXPECT_EQ(ERR_NONE, r.code);
      EXPECT_EQ("", r.messages);
    }
    EXPECT_NE(nullptr, findunit(testcontext(), c.name));
  }
  // Here a newline follows the backslash, so both are removed and the definition ends cleanly
  // although no further line comes.
  EXPECT_STREQ("3 m", definitionof("rdeofjoin"));
}

TEST_F(reader, linekindsandtheirmessages) {
  readresult r = readtext(
      "+\n"
      "-\n"
      "+-\n"
      "+ 1 m\n"
      "rdlone\n"
      "+rdloneplus\n"
      "!\n"
      "!   # only a comment\n"
      "rdkind- 5\n"
      "rdkindf(x) 2 x\n"
      "rdkindt[m] 1 10 2 20\n"
      "rdkindx[m](- 3\n"
      "+rdkindu 1 m\n");
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  EXPECT_EQ(
      "quorvex: expecting name of unit to redefine after '+' at line 1 of 'DIR/t.units'\n"
      "quorvex: expecting prefix name before '-' at line 2 of 'DIR/t.units'\n"
      "quorvex: expecting prefix name before '-' at line 3 of 'DIR/t.units'\n"
      "quorvex: expecting name of unit to redefine after '+' at line 4 of 'DIR/t.units'\n"
      "quorvex: unit 'rdlone' lacks a definition at line 5 of 'DIR/t.units'\n"
      "quorvex: unit 'rdloneplus' lacks a definition at line 6 of 'DIR/t.units'\n"
      "quorvex: error in units file 'DIR/t.units' line 7\n"
      "quorvex: error in units file 'DIR/t.units' line 8\n",
      r.messages);
  // Prefixes are stored without their closing '-'.
  EXPECT_STREQ("rdkind", findprefix(testdatabase(), "rdkind")->name);
  // A first word ending in '-' is a prefix whatever else it holds.
  EXPECT_STREQ("rdkindx[m](", findprefix(testdatabase(), "rdkindx[m](")->name);
  ASSERT_NE(nullptr, findfunction(testdatabase(), "rdkindf"));
  EXPECT_FALSE(findfunction(testdatabase(), "rdkindf")->istable());
  ASSERT_NE(nullptr, findfunction(testdatabase(), "rdkindt"));
  // The numbers after the name are taken in pairs: 1 10 and 2 20 give two points.
  EXPECT_EQ(2, findfunction(testdatabase(), "rdkindt")->npoints());
  EXPECT_STREQ("1 m", definitionof("rdkindu"));
  EXPECT_EQ(1, r.units);
  EXPECT_EQ(2, r.prefixes);
  // Functions and tables share one counter: rdkindf and rdkindt.
  EXPECT_EQ(2, r.functions);
}

TEST_F(reader, varblocks) {
  unsetenv("RD_NOPE");
  readresult r = readtext(
      "!var RD_NOPE a b\n"                // 1
      "rdvarunset 1 m\n"
      "!endvar\n"
      "!var RD_COLOUR red blue\n"
      "rdvarmatch 1 m\n"                  // 5
      "!var RD_COLOUR blue\n"
      "rdvarnested 1 m\n"
      "!endvar\n"
      "!var RD_COLOUR Blue\n"
      "!var RD_COLOUR blue\n"             // 10
      "rdvarcase 1 m\n"
      "!endvar\n"
      "!varnot RD_COLOUR red\n"
      "rdvarnot 1 m\n"
      "!endvar\n"                         // 15
      "!varnot RD_COLOUR red blue\n"
      "rdvarnotskip 1 m\n"
      "!endvar\n"
      "!endvar\n"
      "!var\n"                            // 20
      "!var RD_COLOUR\n"
      "!var RD_NOPE\n"
      "rdvarafter 1 m\n");
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  EXPECT_EQ(
      "quorvex: environment variable RD_NOPE not set at line 1 of 'DIR/t.units'\n"
      "quorvex: nested var statements not allowed, line 6 of 'DIR/t.units'\n"
      "quorvex: nested var statements not allowed, line 10 of 'DIR/t.units'\n"
      "quorvex: unmatched !endvar on line 19 of 'DIR/t.units'\n"
      "quorvex: no variable name specified on line 20 of 'DIR/t.units'\n"
      "quorvex: no value specified on line 21 of 'DIR/t.units'\n"
      "quorvex: no value specified on line 22 of 'DIR/t.units'\n",
      r.messages);
  for (const char *name : {"rdvarmatch", "rdvarnested", "rdvarnot", "rdvarafter"})
    EXPECT_NE(nullptr, findunit(testcontext(), name)) << name;
  for (const char *name : {"rdvarunset", "rdvarcase", "rdvarnotskip"})
    EXPECT_EQ(nullptr, findunit(testcontext(), name)) << name;
}

// Inside a skipped block !include and unknown directives are passed over, but a bare '!', an
// unmatched !endutf8 and a nested !locale are still reported. Directive names are matched with
// case, so "!Locale" is an error. The end checks that block kinds are independent: the !var opened
// within the skipped locale stays open after !endlocale, and since it matches, rdlocvar is read.
TEST_F(reader, localeblocks) {
  readresult r = readtext(
      "!locale de_DE\n"                  // 1
      "rdlocde 1 m\n"
      "!include rd-absent.units\n"
      "!bogus\n"
      "!\n"                              // 5
      "!endutf8\n"
      "!locale en_US\n"
      "rdlocnested 1 m\n"
      "!endlocale\n"
      "!locale en_US\n"                  // 10
      "rdlocus 1 m\n"
      "!endlocale\n"
      "!endlocale\n"
      "rdlocafter 1 m\n"
      "!locale\n"                        // 15
      "!bogus\n"
      "!Locale en_US\n"
      "!locale de_DE\n"
      "!var RD_COLOUR blue\n"
      "!endlocale\n"                     // 20
      "rdlocvar 1 m\n"
      "!endvar\n");
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  EXPECT_EQ(
      "quorvex: error in units file 'DIR/t.units' line 5\n"
      "quorvex: unmatched !endutf8 on line 6 of 'DIR/t.units'\n"
      "quorvex: nested locales not allowed, line 7 of 'DIR/t.units'\n"
      "quorvex: unmatched !endlocale on line 13 of 'DIR/t.units'\n"
      "quorvex: no locale specified on line 15 of 'DIR/t.units'\n"
      "quorvex: error in units file 'DIR/t.units' line 16\n"
      "quorvex: error in units file 'DIR/t.units' line 17\n",
      r.messages);
  for (const char *name : {"rdlocus", "rdlocafter", "rdlocvar"})
    EXPECT_NE(nullptr, findunit(testcontext(), name)) << name;
  for (const char *name : {"rdlocde", "rdlocnested"})
    EXPECT_EQ(nullptr, findunit(testcontext(), name)) << name;
}

// Nesting errors are the same whether the block is read or skipped, so one expected text serves
// both readings. Words after !utf8 are ignored.
TEST_F(reader, utf8blocks) {
  const char *text =
      "!utf8\n"
      "rdutfin 1 m\n"
      "!utf8\n"
      "!endutf8\n"
      "!endutf8\n"
      "!utf8 further words\n"
      "rdutfwords 1 m\n"
      "!endutf8\n";
  const char *messages =
      "quorvex: nested utf8 not allowed, line 3 of 'DIR/t.units'\n"
      "quorvex: unmatched !endutf8 on line 5 of 'DIR/t.units'\n";
  // Must come before the reading in UTF-8 mode: that one defines both units, and they stay in the
  // database.
  readresult off = readtext(text);
  EXPECT_EQ(ERR_FILEERRORS, off.code);
  EXPECT_EQ(messages, off.messages);
  EXPECT_EQ(nullptr, findunit(testcontext(), "rdutfin"));
  EXPECT_EQ(nullptr, findunit(testcontext(), "rdutfwords"));
  inutf8mode([&] {
    readresult on = readtext(text);
    EXPECT_EQ(messages, on.messages);
  });
  EXPECT_NE(nullptr, findunit(testcontext(), "rdutfin"));
  EXPECT_NE(nullptr, findunit(testcontext(), "rdutfwords"));
}

TEST_F(reader, invalidutf8inutf8mode) {
  inutf8mode([&] {
    readresult r = readtext(
        "rdutfgood 1 m\n"
        "rdutfbad\xff 1 m\n"
        "rdutfcomment 1 m # \xff\n"
        "!message \xc3\n"
        "rdutf\xc2\xb5 1 m\n");
    EXPECT_EQ(ERR_FILEERRORS, r.code);
    EXPECT_EQ(
        "quorvex: invalid/nonprinting UTF-8 on line 2 of 'DIR/t.units'\n"
        "quorvex: invalid/nonprinting UTF-8 on line 4 of 'DIR/t.units'\n",
        r.messages);
  });
  EXPECT_NE(nullptr, findunit(testcontext(), "rdutfgood"));
  EXPECT_EQ(nullptr, findunit(testcontext(), "rdutfbad\xff"));
  EXPECT_NE(nullptr, findunit(testcontext(), "rdutfcomment"));
  EXPECT_NE(nullptr, findunit(testcontext(), "rdutf\xc2\xb5"));
}

// The prefix is the text after the directive with its inner blanks kept and one blank added at the
// end. A bare !prompt clears an earlier one, while a !prompt in a skipped block leaves it as it
// was.
TEST_F(reader, promptdirective) {
  static const struct {
    const char *text;
    const char *prefix;  // null: none
  } cases[] = {
      {"!prompt [rd]\n", "[rd] "},
      {"!prompt\n", nullptr},
      {"!prompt a  b # note\n", "a  b "},
      {"!prompt [rd]\n!locale de_DE\n!prompt hidden\n!endlocale\n", "[rd] "},
      {"!prompt first\n!prompt\n", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    readresult r = readtext(c.text);
    EXPECT_EQ(ERR_NONE, r.code);
    // The context has no null prefix, so a null in the table is compared with the empty string.
    EXPECT_EQ(c.prefix ? c.prefix : "", r.prompt);
  }
}

TEST_F(reader, messagedirective) {
  const char *text =
      "!message Hello  there\n"
      "!message\n"
      "!  message spaced\n"
      "!message hi # note\n"
      "!locale de_DE\n"
      "!message hidden\n"
      "!endlocale\n";
  // Each text is printed with its inner blanks and one blank before the newline; a bare !message
  // prints an empty line. Blanks between '!' and the directive's name are allowed, and comments
  // are cut off.
  const char *shown = "Hello  there \n\nspaced \nhi \n";
  readresult r{};
  EXPECT_EQ(shown, capturestdout([&] { r = readtext(text); }));
  EXPECT_EQ(ERR_NONE, r.code);
  // Lines of !message do not go to the error stream.
  EXPECT_EQ("", r.messages);

  memorystream log;
  reading.log = log.stream;
  // With a log set, the lines appear on standard output as before and a copy goes to the log.
  EXPECT_EQ(shown, capturestdout([&] { readtext(text); }));
  // Takes the log out of the settings, so the quiet reading below does not use it.
  reading.log = nullptr;
  EXPECT_EQ(shown, log.str());

  reading.quiet = 1;
  EXPECT_EQ("", capturestdout([&] { readtext(text); }));
}

// !set gives a value only to a variable that is not set yet: RD_SETNEW is created and RD_SETOLD
// keeps "outside". The value is one word, so "extra" is ignored. A !set in a skipped block has no
// effect.
TEST_F(reader, setdirective) {
  unsetenv("RD_SETNEW");
  unsetenv("RD_SETLONE");
  unsetenv("RD_SETSKIP");
  setenv("RD_SETOLD", "outside", 1);
  readresult r = readtext(
      "!set RD_SETNEW fromfile extra\n"
      "!set RD_SETOLD fromfile\n"
      "!var RD_SETNEW fromfile\n"
      "rdsetseen 1 m\n"
      "!endvar\n"
      "!set\n"
      "!set RD_SETLONE\n"
      "!locale de_DE\n"
      "!set RD_SETSKIP x\n"
      "!endlocale\n");
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  EXPECT_EQ(
      "quorvex: no variable name specified on line 6 of 'DIR/t.units'\n"
      "quorvex: no value specified on line 7 of 'DIR/t.units'\n",
      r.messages);
  EXPECT_STREQ("fromfile", getenv("RD_SETNEW"));
  EXPECT_STREQ("outside", getenv("RD_SETOLD"));
  EXPECT_EQ(nullptr, getenv("RD_SETLONE"));
  EXPECT_EQ(nullptr, getenv("RD_SETSKIP"));
  EXPECT_NE(nullptr, findunit(testcontext(), "rdsetseen"));
  // A file read later sees the variable too.
  r = read(file("later.units", "!varnot RD_SETNEW fromfile\nrdsetlater 1 m\n!endvar\n"));
  EXPECT_EQ(ERR_NONE, r.code);
  // RD_SETNEW still holds "fromfile" in the process's environment, so the !varnot block is
  // skipped.
  EXPECT_EQ(nullptr, findunit(testcontext(), "rdsetlater"));
  // TearDown removes just RD_COLOUR, so the variables made here have to be removed here.
  unsetenv("RD_SETNEW");
  unsetenv("RD_SETOLD");
}

// A list needs a name and a definition with a ';' in it. Without a definition the general error
// appears; a definition lacking the ';' has a message of its own. Blanks around the whole
// definition are removed, those around the ';' are kept.
TEST_F(reader, unitlistdirective) {
  readresult r = readtext(
      "!unitlist rdlista rdft;rdin\n"
      "!unitlist\n"
      "!unitlist rdlistb\n"
      "!unitlist rdlistc rdft rdin\n"
      "!unitlist   rdlistd    rdft ; rdin   \n");
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  EXPECT_EQ(
      "quorvex: error in units file 'DIR/t.units' line 2\n"
      "quorvex: error in units file 'DIR/t.units' line 3\n"
      "quorvex: unit list missing ';' on line 4 of 'DIR/t.units'\n",
      r.messages);
  unitlistentry *a = findunitlist(testdatabase(), "rdlista");
  ASSERT_NE(nullptr, a);
  EXPECT_STREQ("rdft;rdin", a->definition);
  EXPECT_EQ(1, a->line);
  EXPECT_EQ(folder.path + "/t.units", a->file);
  EXPECT_EQ(nullptr, findunitlist(testdatabase(), "rdlistb"));
  EXPECT_EQ(nullptr, findunitlist(testdatabase(), "rdlistc"));
  ASSERT_NE(nullptr, findunitlist(testdatabase(), "rdlistd"));
  EXPECT_STREQ("rdft ; rdin", findunitlist(testdatabase(), "rdlistd")->definition);
  // Unit lists are stored but raise none of the three counters.
  EXPECT_EQ(0, r.units + r.prefixes + r.functions);
}

// A relative name is looked up from the folder of the file that contains the !include, and a name
// from '/' is used as it is. When further words follow the name, nothing is included, not even the
// first word.
TEST_F(reader, includepaths) {
  std::string main = file("main.units",
                          "!include sub/inner.units\n"
                          "!include " + folder.path + "/abs.units\n"
                          "!include\n"
                          "!include absent.units further words\n"
                          "rdincafter 1 m\n");
  file("sub/inner.units", "rdincinner 1 m\n!include leaf.units\n");
  file("sub/leaf.units", "rdincleaf 1 m\n");
  // A decoy: it would be read if the include in sub/inner.units were looked up from the main
  // file's folder.
  file("leaf.units", "rdincwrongleaf 1 m\n");
  file("abs.units", "rdincabs 1 m\n");
  readresult r = read(main);
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  EXPECT_EQ(
      "quorvex: missing include filename on line 3 of 'DIR/main.units'\n"
      "quorvex: more than one word after !include on line 4 of 'DIR/main.units'; nothing "
      "included\n",
      r.messages);
  for (const char *name : {"rdincinner", "rdincleaf", "rdincabs", "rdincafter"})
    EXPECT_NE(nullptr, findunit(testcontext(), name)) << name;
  EXPECT_EQ(nullptr, findunit(testcontext(), "rdincwrongleaf"));
  EXPECT_EQ(folder.path + "/sub/leaf.units", findunit(testcontext(), "rdincleaf")->file);
  // Included files add to the same counters: one unit each from inner, leaf and abs, and
  // rdincafter.
  EXPECT_EQ(4, r.units);
}

// A file that includes itself eight times would be read millions of times;
// the reading stops at the limit of files, and every entry of one file
// shares one copy of its name.
TEST_F(reader, includefanoutisbounded) {
  std::string self = "rdfanout 1 m\nrdfanout_b 1 m\n";
  for (int i = 0; i < 8; i++)
    self += "+rdfanout 1 m\n!include fan.units\n";
  readresult r = read(file("fan.units", self));
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  // Searched for and not compared whole, because a file including itself also runs into the depth
  // limit and gives those messages as well.
  EXPECT_NE(std::string::npos, r.messages.find("more than 1000 files read; include skipped"));
  // Compares the two pointers, not the text, which is what shows that the name is stored once.
  EXPECT_EQ(findunit(testcontext(), "rdfanout")->file, findunit(testcontext(), "rdfanout_b")->file);
}

TEST_F(reader, includefromafilenamewithoutfolder) {
  file("plain.units", "!include sub/plaininner.units\n");
  file("sub/plaininner.units", "rdplaininner 1 m\n");
  // With a null buffer, getcwd allocates the result, so it is freed below.
  char *saved = getcwd(nullptr, 0);
  ASSERT_EQ(0, chdir(folder.path.c_str()));
  readresult r = read("plain.units");
  // The current folder belongs to the whole process. It is changed back before the results are
  // checked, and before the scratch folder is deleted.
  ASSERT_EQ(0, chdir(saved));
  free(saved);
  EXPECT_EQ(ERR_NONE, r.code);
  EXPECT_EQ("", r.messages);
  ASSERT_NE(nullptr, findunit(testcontext(), "rdplaininner"));
  // The including file's name has no folder part, so the include's name is kept as written, with
  // nothing put before it.
  EXPECT_STREQ("sub/plaininner.units", findunit(testcontext(), "rdplaininner")->file);
}

TEST_F(reader, blocksendwiththeirfile) {
  file("opens.units", "!locale de_DE\nrdopenskipped 1 m\n");
  file("closes.units", "!endlocale\n");
  readresult r = read(file("main.units",
                           "!include opens.units\n"
                           "rdopenafter 1 m\n"
                           "!endlocale\n"
                           "!locale en_US\n"
                           "!include closes.units\n"
                           "!endlocale\n"));
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  EXPECT_EQ(
      "quorvex: unmatched !endlocale on line 3 of 'DIR/main.units'\n"
      "quorvex: unmatched !endlocale on line 1 of 'DIR/closes.units'\n",
      r.messages);
  EXPECT_NE(nullptr, findunit(testcontext(), "rdopenafter"));
  EXPECT_EQ(nullptr, findunit(testcontext(), "rdopenskipped"));
}

// Files are read at depths up to 6, one more than the limit, and an include in a file at depth 6
// is refused. Starting at 0 gives depths 0 to 6 and so 7 readings, starting at 5 gives 2 and at 6
// one. Each reading prints "level" once, which is how they are counted.
TEST_F(reader, selfincludestopsatthemaximumdepth) {
  std::string self = file("self.units", "!message level\nrdselfunit 1 m\n!include self.units\n");
  static const struct {
    int depth;
    int reads;
  } cases[] = {{0, 7}, {5, 2}, {6, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.depth);
    readresult r{};
    std::string shown = capturestdout([&] { r = read(self, c.depth); });
    std::string expected;
    for (int i = 0; i < c.reads; i++)
      expected += "level \n";
    EXPECT_EQ(expected, shown);
    EXPECT_EQ(ERR_FILEERRORS, r.code);
    // One message in every case, since just the deepest file has its include refused.
    EXPECT_EQ("quorvex: max include depth of 5 exceeded in file 'DIR/self.units' line 3\n",
              r.messages);
  }
}

// New units are rdcnta, rdcntb and rdcntc, so 10 becomes 13. The prefix is new once, and 20
// becomes 21. rdcntf, rdcntt and rdcntg take 30 to 33. Repeated names replace the definition
// without being counted, and the unit list is not counted at all.
TEST_F(reader, counterscountnewentries) {
  std::string path = file("count.units",
                          "rdcnta 1 m\n"
                          "rdcntb 2 m\n"
                          "rdcnta 3 m\n"
                          "rdcntp- 10\n"
                          "rdcntp- 20\n"
                          "rdcntf(x) x\n"
                          "rdcntt[m] 1 1 2 2\n"
                          "!unitlist rdcntlist m;cm\n"
                          "!include countinc.units\n");
  file("countinc.units", "rdcntc 1 m\nrdcnta 4 m\nrdcntg(x) x\n");
  int units = 10, prefixes = 20, functions = 30;
  EXPECT_EQ(ERR_NONE,
            readunits(testdatabase(), path.c_str(), nullptr, &units, &prefixes, &functions));
  EXPECT_EQ(13, units);
  EXPECT_EQ(21, prefixes);
  EXPECT_EQ(33, functions);
  // The included file is read at the point of its !include, after both earlier definitions, so its
  // "4 m" is the last and stays.
  EXPECT_STREQ("4 m", definitionof("rdcnta"));
  EXPECT_STREQ("20", findprefix(testdatabase(), "rdcntp")->definition);
  // Read again, everything is a redefinition; the counters may be absent.
  EXPECT_EQ(ERR_NONE, readunits(testdatabase(), path.c_str(), nullptr, nullptr, nullptr, nullptr));
  readresult again = read(path);
  EXPECT_EQ(ERR_NONE, again.code);
  EXPECT_EQ(0, again.units + again.prefixes + again.functions);
}

TEST_F(reader, filesthatcannotbeopened) {
  // Not static, unlike the tables of other tests, because the rows contain this test's own folder
  // path.
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {folder.path + "/absent.units",
       "quorvex: Unable to read units file 'DIR/absent.units': No such file or directory\n"},
      {folder.path, "quorvex: Unable to read units file 'DIR': Is a directory\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    memorystream messages;
    // Starting values other than zero show that a failed opening leaves the counters untouched and
    // does not reset them.
    int units = 5, prefixes = 6, functions = 7;
    EXPECT_EQ(ERR_FILEOPEN, readunits(testdatabase(), c.path.c_str(), messages.stream, &units,
                                      &prefixes, &functions));
    EXPECT_EQ(c.message, replaceall(messages.str(), folder.path, "DIR"));
    EXPECT_EQ(5, units);
    EXPECT_EQ(6, prefixes);
    EXPECT_EQ(7, functions);
    // The same code comes back when there is neither a message stream nor any counter.
    EXPECT_EQ(ERR_FILEOPEN,
              readunits(testdatabase(), c.path.c_str(), nullptr, nullptr, nullptr, nullptr));
  }
}

// A null message stream silences the messages but not the result. The missing include counts as an
// error within the main file, so the code is ERR_FILEERRORS and not ERR_FILEOPEN.
TEST_F(reader, errorsarecountedwithoutamessagestream) {
  std::string path = file("quiet.units", "rdquietlone\nrdquietok 1 m\n!include absent.units\n");
  // Standard error is captured to show that the messages do not go there instead when no stream is
  // given.
  testing::internal::CaptureStderr();
  int result = readunits(testdatabase(), path.c_str(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ(ERR_FILEERRORS, result);
  EXPECT_NE(nullptr, findunit(testcontext(), "rdquietok"));
}

}  // namespace
