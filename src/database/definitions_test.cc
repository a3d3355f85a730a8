// definitions_test.cc: the name check, units, prefixes and unit lists, and
// what a redefinition keeps and reports.
#include "database/definitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algebra/database.h"
#include "algebra/tables.h"
#include "algebra/unitvalue.h"
#include "common/alloc.h"
#include "database/reader.h"
#include "support/testsupport.h"

namespace {

// Pins down what the definition functions accept, store and print, down to the exact message text.
// Small wrappers run newunit, newprefix and newalias against testdatabase() with an in-memory
// error stream, and hand back the return code together with what was printed. The tests then look
// the entry up again to see whether it was stored, replaced in place or left alone. Within a test
// the order of calls matters, since later steps redefine earlier entries and expect the earlier
// line numbers in the messages.
const char FILENAME[] = "df.units";

// Keeps the code and the message of one call together, so that a test can require a silent success
// or a refusal with its exact text.
struct outcome {
  int code;
  std::string message;
};

class definitions : public definitionfixture {
 protected:
  static outcome unit(const char *name, const char *definition, int line = 7,
                      int redefine = 0, int allowunderscore = 0, int *count = nullptr,
                      const char *file = FILENAME) {
    memorystream err;
    int unused = 0;
    int code = newunit(testdatabase(), name, definition, count ? count : &unused, line, file,
                       err.stream, redefine, allowunderscore);
    return {code, err.str()};
  }

  static outcome prefix(const char *name, const char *definition, int line = 7,
                        int redefine = 0, int *count = nullptr) {
    // The copy dies with this call, so the later checks of an entry's name also show that
    // newprefix did not keep a pointer into it.
    std::string copy = name;  // the '-' is cut off in place
    memorystream err;
    int unused = 0;
    int code = newprefix(testdatabase(), &copy[0], definition, count ? count : &unused, line,
                         FILENAME, err.stream, redefine);
    return {code, err.str()};
  }

  // newalias takes neither a count nor a redefine flag, so unitlists switches the redefinition
  // report with reportredefinitions alone.
  static outcome list(const char *name, const char *definition, int line) {
    memorystream err;
    int code = newalias(testdatabase(), name, definition, line, FILENAME, err.stream);
    return {code, err.str()};
  }
};

TEST_F(definitions, unitnamerules) {
  const std::string digit =
      " on line 7 of 'df.units' ignored.  Unit name ends with a digit other than 0 or 1 "
      "without preceding '_'\n";
  const std::string underscore = " on line 7 of 'df.units' ignored.  It starts or ends with '_'\n";
  const std::string invalid = " in units file 'df.units' on line 7 ignored.  It contains invalid character ";
  // The cases also fix the order of the checks. "dfa^2" gets the digit message although '^' is
  // invalid too, and "2" gets it rather than the one about starting with a digit. A final '.' or
  // ',' counts as a digit here, so "dfa," fails that rule, while "dfx_," passes it thanks to the
  // '_' and fails on the ','. Allowing underscores frees only the first character: "_dfv" is
  // stored, "dfu_" is still refused.
  static const struct {
    const char *name;
    int allowunderscore;
    const char *kind;  // "" accepted; else the message kind
    char character;    // the invalid character named
  } cases[] = {
      {"dfm2", 0, "digit", 0},      {"dfm_2", 0, "", 0},         {"dfm1", 0, "", 0},
      {"dfm10", 0, "", 0},          {"dfm_2.5", 0, "", 0},       {"2", 0, "digit", 0},
      {"2m", 0, "start", 0},        {".5df", 0, "start", 0},     {"dfa.", 0, "digit", 0},
      {"dfa,", 0, "digit", 0},      {"dfx_,", 0, "invalid", ','}, {",df", 0, "invalid", ','},
      {"dfa.b", 0, "", 0},          {"dfa_b", 0, "", 0},         {"dfa-b", 0, "invalid", '-'},
      {"dfa/b", 0, "invalid", '/'}, {"dfa^b", 0, "invalid", '^'}, {"dfa)", 0, "invalid", ')'},
      {"dfa|b~c", 0, "invalid", '|'}, {"dfa;b*c", 0, "invalid", ';'},
      {"dfa+b", 0, "invalid", '+'}, {"dfa^2", 0, "digit", 0},
      {"_dfu", 0, "underscore", 0}, {"_dfv", 1, "", 0},         {"dfu_", 1, "underscore", 0},
      {"_", 1, "underscore", 0},    {"sqrt", 0, "builtin", 0},   {"sqrtdf", 0, "", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Asked before the call, because a refused name may be in the table already; finding it
    // afterwards would then prove nothing.
    bool exists = findunit(testcontext(), c.name) != nullptr;
    outcome r = unit(c.name, "1 m", 7, 0, c.allowunderscore);
    std::string kind = c.kind, expected;
    std::string quoted = std::string("quorvex: unit '") + c.name + "'";
    if (kind == "digit")
      expected = quoted + digit;
    else if (kind == "underscore")
      expected = quoted + underscore;
    else if (kind == "start")
      expected = quoted + " in units file 'df.units' on line 7 ignored.  It starts with a digit\n";
    else if (kind == "invalid")
      expected = quoted + invalid + "'" + c.character + "'\n";
    else if (kind == "builtin")
      expected = "quorvex: redefinition of built-in function 'sqrt' in file 'df.units' on line 7 "
                 "ignored.\n";
    // An accepted name leaves expected empty, so this also requires that nothing was printed.
    EXPECT_EQ(expected, r.message);
    if (kind.empty()) {
      EXPECT_EQ(0, r.code);
      ASSERT_NE(nullptr, findunit(testcontext(), c.name));
      EXPECT_STREQ("1 m", findunit(testcontext(), c.name)->definition);
    } else {
      EXPECT_EQ(ERR_FILEERRORS, r.code);
      if (!exists) {
        EXPECT_EQ(nullptr, findunit(testcontext(), c.name));
      }
    }
  }
}

// Calls checkunitname itself, so no definition is passed along: function names are refused, while
// command names only draw a warning and return 0.
TEST_F(definitions, reservednames) {
  static const char *const builtins[] = {
      "sin",  "cos",   "tan",   "csc",   "secant", "cot",   "ln",    "log",
      "exp",  "acos",  "atan",  "asin",  "acsc",   "asecant", "acot", "sqrt",
      "cuberoot", "per", "sinh", "cosh", "tanh",  "asinh", "atanh", "acosh",
      "csch", "sech",  "coth",  "acsch", "acoth",  "asech"};
  for (const char *name : builtins) {
    SCOPED_TRACE(name);
    memorystream err;
    EXPECT_NE(0, checkunitname(name, 3, FILENAME, err.stream));
    EXPECT_EQ(std::string("quorvex: redefinition of built-in function '") + name +
                  "' in file 'df.units' on line 3 ignored.\n",
              err.str());
  }
  static const char *const commands[] = {"quit", "exit",   "help", "info",
                                         "search", "set", "?",    "version"};
  for (const char *name : commands) {
    SCOPED_TRACE(name);
    memorystream err;
    EXPECT_EQ(0, checkunitname(name, 3, FILENAME, err.stream));
    EXPECT_EQ(std::string("quorvex: unit name '") + name +
                  "' in file 'df.units' on line 3 may be hidden by command with the same "
                  "name.\n",
              err.str());
  }
  // Only the fixed list is refused, not every function the evaluator knows.
  for (const char *name : {"floor", "erf", "sine", "Sqrt", "logs"}) {
    SCOPED_TRACE(name);
    memorystream err;
    EXPECT_EQ(0, checkunitname(name, 3, FILENAME, err.stream));
    EXPECT_EQ("", err.str());
  }
  // A refusal needs no message stream.
  EXPECT_NE(0, checkunitname("sqrt", 3, FILENAME, nullptr));
  EXPECT_NE(0, checkunitname("a/b", 3, FILENAME, nullptr));
}

TEST_F(definitions, prefixes) {
  int count = 0;
  EXPECT_EQ(0, prefix("dfk-", "1000", 3, 0, &count).code);
  EXPECT_EQ(0, prefix("dfkilo-", "1e3", 4, 0, &count).code);
  EXPECT_EQ(2, count);
  // findprefix takes a whole word and finds the prefix it starts with. "dfkilometer" starts with
  // both "dfk" and "dfkilo", and the longer one must win.
  prefixentry *k = findprefix(testdatabase(), "dfkm");
  prefixentry *kilo = findprefix(testdatabase(), "dfkilometer");
  ASSERT_NE(nullptr, k);
  ASSERT_NE(nullptr, kilo);
  EXPECT_STREQ("dfk", k->name);
  EXPECT_EQ(3, k->length);
  EXPECT_STREQ("dfkilo", kilo->name);
  EXPECT_EQ(6, kilo->length);
  EXPECT_STREQ("1000", k->definition);

  // Redefinitions replace the definition in the same entry.
  outcome r = prefix("dfkilo-", "2000", 9, 0, &count);
  EXPECT_EQ(0, r.code);
  EXPECT_EQ("", r.message);
  testdatabase().reportredefinitions = true;
  r = prefix("dfkilo-", "3000", 10, 0, &count);
  EXPECT_EQ(0, r.code);
  EXPECT_EQ(
      "quorvex: prefix 'dfkilo-' defined on line 9 of 'df.units' is redefined on line 10 of "
      "'df.units'.\n",
      r.message);
  // With redefine set the replacement is silent although reporting is on.
  r = prefix("dfkilo-", "4000", 11, 1, &count);
  EXPECT_EQ("", r.message);
  // Three replacements of "dfkilo" have not raised the count.
  EXPECT_EQ(2, count);
  EXPECT_EQ(kilo, findprefix(testdatabase(), "dfkilometer"));
  EXPECT_STREQ("4000", kilo->definition);
  EXPECT_EQ(11, kilo->line);
  EXPECT_STREQ("1000", k->definition);

  // The name check applies; the final-digit rule of units does not.
  r = prefix("sqrt-", "2");
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  EXPECT_EQ(
      "quorvex: redefinition of built-in function 'sqrt' in file 'df.units' on line 7 "
      "ignored.\n",
      r.message);
  // findprefix may match a shorter prefix that "sqrt" starts with, so a result is allowed as long
  // as it is not "sqrt" itself.
  prefixentry *found = findprefix(testdatabase(), "sqrt");
  EXPECT_TRUE(!found || std::string(found->name) != "sqrt");
  r = prefix("df/p-", "2");
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  EXPECT_EQ(
      "quorvex: unit 'df/p' in units file 'df.units' on line 7 ignored.  It contains invalid "
      "character '/'\n",
      r.message);
  r = prefix("dfp2-", "2");
  EXPECT_EQ(0, r.code);
  EXPECT_EQ("", r.message);
  EXPECT_STREQ("dfp2", findprefix(testdatabase(), "dfp2")->name);
}

TEST_F(definitions, unitredefinition) {
  int count = 0;
  std::string text = "1 m";
  ASSERT_EQ(0, unit("dfdup", text.c_str(), 3, 0, 0, &count).code);
  text = "overwritten";  // the reader reuses its buffer
  unitentry *entry = findunit(testcontext(), "dfdup");
  ASSERT_NE(nullptr, entry);
  EXPECT_STREQ("1 m", entry->definition);

  // Comes from another file, so that the report further down must name the file of the latest
  // definition and not the first one's.
  outcome r = unit("dfdup", "2 m", 9, 0, 0, &count, "other.units");
  EXPECT_EQ(0, r.code);
  EXPECT_EQ("", r.message);
  EXPECT_EQ(entry, findunit(testcontext(), "dfdup"));
  EXPECT_STREQ("2 m", entry->definition);
  EXPECT_EQ(9, entry->line);
  EXPECT_STREQ("other.units", entry->file);

  testdatabase().reportredefinitions = true;
  r = unit("dfdup", "3 m", 12, 0, 0, &count);
  EXPECT_EQ(0, r.code);
  EXPECT_EQ(
      "quorvex: unit 'dfdup' defined on line 9 of 'other.units' is redefined on line 12 of "
      "'df.units'.\n",
      r.message);
  r = unit("dfdup", "4 m", 13, 1, 0, &count);
  EXPECT_EQ("", r.message);
  // Reporting is on and redefine is 0, so there is something to report but no stream to print it
  // on; the entry must be replaced all the same.
  EXPECT_EQ(0, newunit(testdatabase(), "dfdup", "5 m", &count, 14, FILENAME, nullptr, 0, 0));
  // One new entry and four replacements.
  EXPECT_EQ(1, count);
  EXPECT_EQ(entry, findunit(testcontext(), "dfdup"));
  EXPECT_STREQ("5 m", entry->definition);
  EXPECT_EQ(14, entry->line);
}

TEST_F(definitions, unitlists) {
  EXPECT_EQ(0, list("dflista", "dfa;dfb", 1).code);
  EXPECT_EQ(0, list("dflistb", "dfa;dfb;dfc", 2).code);
  // One ';' is enough, even with nothing after it.
  EXPECT_EQ(0, list("dflistc", "dfc;", 3).code);
  outcome r = list("dflistd", "dfa dfb", 4);
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  EXPECT_EQ("quorvex: unit list missing ';' on line 4 of 'df.units'\n", r.message);
  EXPECT_EQ(nullptr, findunitlist(testdatabase(), "dflistd"));

  r = list("dflista", "x;y", 5);
  EXPECT_EQ("", r.message);
  testdatabase().reportredefinitions = true;
  r = list("dflistb", "p;q", 6);
  EXPECT_EQ(0, r.code);
  EXPECT_EQ(
      "quorvex: unit list 'dflistb' defined on line 2 of 'df.units' is redefined on line 6 of "
      "'df.units'.\n",
      r.message);
  // A refused redefinition leaves the list as it was.
  r = list("dflista", "nosemicolon", 7);
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  EXPECT_EQ("quorvex: unit list missing ';' on line 7 of 'df.units'\n", r.message);
  EXPECT_STREQ("x;y", findunitlist(testdatabase(), "dflista")->definition);
  EXPECT_EQ(5, findunitlist(testdatabase(), "dflista")->line);
  EXPECT_STREQ("p;q", findunitlist(testdatabase(), "dflistb")->definition);

  std::vector<std::string> order;
  // A redefined list must keep its place: the first two were replaced after the third was added,
  // yet the order is still that of first definition. Lists whose names do not begin with "dflist"
  // are skipped.
  for (unitlistentry *entry = testdatabase().firstunitlist; entry; entry = entry->next)
    if (std::string(entry->name).rfind("dflist", 0) == 0)
      order.push_back(entry->name);
  EXPECT_EQ((std::vector<std::string>{"dflista", "dflistb", "dflistc"}), order);
}

}  // namespace
