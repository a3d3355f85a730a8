// funcdefs_test.cc: function definition lines, copy definitions and
// redefinitions.
#include "database/functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "algebra/tables.h"
#include "algebra/unitvalue.h"
#include "common/alloc.h"
#include "database/reader.h"
#include "support/testsupport.h"
#include "algebra/database.h"

namespace {

const char FILENAME[] = "fn.units";

struct outcome {
  int code;
  // Built from a pointer and a length, so a NUL byte inside a message survives;
  // unexpectedendofvalue depends on that.
  std::string message;
};

// The signature newfunction and newtable share, which lets run drive either. The last int is the
// redefine flag.
typedef int (*definer)(database &, char *, char *, int *, int, const char *, FILE *, int);

// Runs one definition on private copies of the texts, as the reader hands
// over parts of its line buffer, and captures every message.
outcome run(definer define, const char *word, const char *definition,
            int line = 7, int redefine = 0, int *count = nullptr) {
  // The definers change both texts in place, so string literals cannot be handed over directly;
  // the copies give them writable buffers ending in NUL.
  std::string wordcopy(word), definitioncopy(definition);
  char *text = nullptr;
  size_t size = 0;
  FILE *err = open_memstream(&text, &size);
  // Takes the count when the caller does not ask for it, so the definer gets a valid pointer in
  // either case.
  int unused = 0;
  int code = define(testdatabase(), &wordcopy[0], &definitioncopy[0], count ? count : &unused, line,
                    FILENAME, err, redefine);
  // Closing flushes the stream and settles text and size, so it must come before either is read.
  fclose(err);
  outcome result{code, std::string(text, size)};
  // The buffer that open_memstream allocates belongs to the caller; result already holds its own
  // copy.
  free(text);
  return result;
}

outcome function(const char *word, const char *definition, int line = 7,
                 int redefine = 0, int *count = nullptr) {
  return run(newfunction, word, definition, line, redefine, count);
}

// An open flag of 1 means the endpoint itself is excluded: "(0,]" is expected as min 0 with
// minopen 1 and max HUGE_VAL with maxopen 0. The endpoints are compared exactly, without a
// tolerance.
void expectinterval(const interval &range, double min, double max,
                    int minopen, int maxopen) {
  EXPECT_EQ(min, range.min);
  EXPECT_EQ(max, range.max);
  EXPECT_EQ(minopen, range.minopen);
  EXPECT_EQ(maxopen, range.maxopen);
}

// Adds nothing to the fixture; the class name becomes the suite name of the tests below.
class funcdefs : public definitionfixture {};

// One line fills both halves of an entry. The first unit and domain= belong to forward, while the
// unit after ';' and range= belong to inverse, since the function's range is what its inverse
// accepts.
TEST_F(funcdefs, storesbothdirections) {
  int count = 0;
  outcome r = function("qftemp(x)",
                       "units=[K;degF] domain=(0,) range=[-459.67,] noerror "
                       "x*9/5-459.67 ;  (qftemp+459.67)*5/9 ",
                       12, 0, &count);
  ASSERT_EQ(0, r.code);
  EXPECT_EQ("", r.message);
  EXPECT_EQ(1, count);
  funcentry *f = findfunction(testdatabase(), "qftemp");
  // Stops the test here when the entry is missing, as the lines below dereference it.
  ASSERT_NE(nullptr, f);
  EXPECT_FALSE(f->istable());
  EXPECT_EQ(1, f->noerror);
  EXPECT_EQ(12, f->line);
  EXPECT_STREQ(FILENAME, f->file);

  ASSERT_EQ(1, f->forward.nparams);
  EXPECT_STREQ("x", f->forward.params[0]);
  // The blanks around ';' and at the end of the line are not part of either definition.
  EXPECT_STREQ("x*9/5-459.67", f->forward.definition);
  EXPECT_STREQ("K", f->forward.units[0]);
  expectinterval(f->forward.domains[0], 0, HUGE_VAL, 1, 1);

  ASSERT_EQ(1, f->inverse.nparams);
  ASSERT_FALSE(f->inverse.params.empty());
  // The inverse takes its argument under the function's own name, which is why its text can say
  // qftemp.
  EXPECT_STREQ("qftemp", f->inverse.params[0]);
  EXPECT_STREQ("(qftemp+459.67)*5/9", f->inverse.definition);
  EXPECT_STREQ("degF", f->inverse.units[0]);
  // The flags follow the brackets and not the values: "[-459.67,]" has no upper number, yet its
  // infinite end counts as closed.
  expectinterval(f->inverse.domains[0], -459.67, HUGE_VAL, 0, 0);
}

TEST_F(funcdefs, optionalpartsabsent) {
  ASSERT_EQ(0, function("qfsquare(x)", "x^2").code);
  funcentry *f = findfunction(testdatabase(), "qfsquare");
  ASSERT_NE(nullptr, f);
  // Null means that no unit was given, which differs from the empty text checked further down.
  EXPECT_EQ(nullptr, f->forward.units[0]);
  // Without domain= every number is accepted: minus to plus infinity, open at both ends.
  expectinterval(f->forward.domains[0], -HUGE_VAL, HUGE_VAL, 1, 1);
  // A missing inverse shows as an empty parameter list together with a null definition.
  EXPECT_TRUE(f->inverse.params.empty());
  EXPECT_EQ(nullptr, f->inverse.definition);
  EXPECT_EQ(nullptr, f->inverse.units[0]);
  expectinterval(f->inverse.domains[0], -HUGE_VAL, HUGE_VAL, 1, 1);

  // "*" means no units; OUT keeps its spaces; an empty unit stays a text.
  ASSERT_EQ(0, function("qfstar(x)", "units=[*; K ] x").code);
  f = findfunction(testdatabase(), "qfstar");
  EXPECT_EQ(nullptr, f->forward.units[0]);
  EXPECT_STREQ(" K ", f->inverse.units[0]);
  // Each of the three parameters gets its piece: " m " is trimmed to "m", the nothing between the
  // commas becomes "", and "*" becomes null. The "*" after ';' does the same for the output.
  ASSERT_EQ(0, function("qfnoout(a,b,c)", "units=[ m ,,*;*] a*b*c").code);
  f = findfunction(testdatabase(), "qfnoout");
  EXPECT_STREQ("m", f->forward.units[0]);
  EXPECT_STREQ("", f->forward.units[1]);
  EXPECT_EQ(nullptr, f->forward.units[2]);
  EXPECT_EQ(nullptr, f->inverse.units[0]);
}

TEST_F(funcdefs, keywordsequence) {
  // noerror may repeat; a keyword after the start of FORWARD belongs to it.
  ASSERT_EQ(0, function("qfkeys(x)", "noerror  noerror x units=[m]").code);
  funcentry *f = findfunction(testdatabase(), "qfkeys");
  // The flag is set and not counted, so two noerror words still give 1.
  EXPECT_EQ(1, f->noerror);
  EXPECT_STREQ("x units=[m]", f->forward.definition);
  EXPECT_EQ(nullptr, f->forward.units[0]);

  // Ends of 0 or infinity need no units; an empty OUT counts as units.
  EXPECT_EQ("", function("qfzero(x)", "domain=[0,) range=(,0] x").message);
  // The ends 1 and 2 are finite and not 0, so they need units. The empty text between ';' and ']'
  // meets that need; with no units= at all the range would be refused, as a row in refusals shows.
  EXPECT_EQ("", function("qfemptyout(x)", "units=[;] range=[1,2] x").message);
  f = findfunction(testdatabase(), "qfemptyout");
  ASSERT_NE(nullptr, f);
  EXPECT_STREQ("", f->inverse.units[0]);
  expectinterval(f->inverse.domains[0], 1, 2, 0, 0);
}

TEST_F(funcdefs, parameterlists) {
  // A space after a comma splits the first word: the list goes on in the
  // definition text up to its first ')'.
  static const struct {
    // word is what stands before the first blank of a line, definition the rest, so the cut may
    // fall anywhere inside the parameter list.
    const char *word, *definition;
  } cases[] = {
      {"qfpair(a,", "b) domain=[0,),(0,] a*b"},
      {"qfpair2(a,", "b)  domain=[0,) (0,] a*b"},
      {"qfpair3(", "a , b ) domain=[0,)(0,] a*b"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    outcome r = function(c.word, c.definition);
    ASSERT_EQ(0, r.code);
    EXPECT_EQ("", r.message);
  }
  funcentry *f = findfunction(testdatabase(), "qfpair");
  // Must hold before params[1] and domains[1] are read.
  ASSERT_EQ(2, f->forward.nparams);
  EXPECT_STREQ("a", f->forward.params[0]);
  EXPECT_STREQ("b", f->forward.params[1]);
  EXPECT_STREQ("a*b", f->forward.definition);
  // From "[0,),(0,]": the first interval includes 0 and leaves infinity open, the second does the
  // reverse. Asymmetric flags would reveal swapped intervals.
  expectinterval(f->forward.domains[0], 0, HUGE_VAL, 0, 1);
  expectinterval(f->forward.domains[1], 0, HUGE_VAL, 1, 0);
  // Here the whole list stood in the definition text, with blanks around each name, and the two
  // intervals touched without a comma. Both forms are accepted.
  f = findfunction(testdatabase(), "qfpair3");
  EXPECT_STREQ("b", f->forward.params[1]);
  expectinterval(f->forward.domains[1], 0, HUGE_VAL, 1, 0);
  // Without a comma the second interval follows a space: it is no longer
  // part of the domain.
  EXPECT_STREQ("(0,] a*b", findfunction(testdatabase(), "qfpair2")->forward.definition);

  // Left without its ')' so that the same text serves for the largest list allowed, MAXFUNCPARAMS
  // or 20 names, and for one name more.
  std::string twenty = "qfmany(p1";
  for (int i = 2; i <= 20; i++)
    twenty += ",p" + std::to_string(i);
  ASSERT_EQ(0, function((twenty + ")").c_str(), "p1*p20").code);
  EXPECT_EQ(20, findfunction(testdatabase(), "qfmany")->forward.nparams);
  EXPECT_STREQ("p20", findfunction(testdatabase(), "qfmany")->forward.params[19]);
  outcome r = function((twenty + ",p21)").c_str(), "p1");
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  EXPECT_EQ("quorvex: definition of function 'qfmany' has too many parameters "
            "in 'fn.units' line 7\n",
            r.message);
  // The refused line with 21 names had the same function name, so this shows that the limit is
  // checked before the old entry is emptied.
  EXPECT_EQ(20, findfunction(testdatabase(), "qfmany")->forward.nparams);
}

// Each row is one bad line with everything it must print. A row with two messages also fixes their
// order and shows that reading went on after the first error: "[1x, 2 3]" reports both numbers.
TEST_F(funcdefs, refusals) {
  static const struct {
    const char *word, *definition, *message;
  } cases[] = {
      {"(x)", "x", "quorvex: unit '(x)' on line 7 of 'fn.units' ignored.  It "
                   "starts with a '('\n"},
      {"qfr-a(x)", "x", "quorvex: unit 'qfr-a' in units file 'fn.units' on "
                        "line 7 ignored.  It contains invalid character '-'\n"},
      {"qfr(x)y", "x", "quorvex: extra characters 'y' after parameter list in "
                       "function definition of 'qfr' in 'fn.units' line 7\n"},
      {"qfr(a,", "b)x a*b", "quorvex: extra characters 'x a*b' after parameter "
                            "list in function definition of 'qfr' in "
                            "'fn.units' line 7\n"},
      {"qfr(a,", "b a*b", "quorvex: no ')' character after parameters for "
                          "function definition of 'qfr' in 'fn.units' line 7\n"},
      {"qfr(x,)", "x", "quorvex: bad function definition of 'qfr' in "
                       "'fn.units' line 7\n"},
      {"qfr(x,,y)", "x", "quorvex: missing parameter in function definition "
                         "of 'qfr' in 'fn.units' line 7\n"},
      {"qfr(x", "y) x", "quorvex: function 'qfr' has a parameter 'x y' whose "
                        "name contains white space in 'fn.units' line 7\n"},
      // units=
      {"qfr(x)", "units=m x", "quorvex: expecting '[' in definition of 'qfr' "
                              "in 'fn.units' line 7\n"},
      {"qfr(x)", "units= m [m] x",
       "quorvex: unexpected characters (m) before [ in definition of 'qfr' in "
       "'fn.units' line 7\n"},
      {"qfr(x)", "units=[m x", "quorvex: expecting ']' in definition of 'qfr' "
                               "in 'fn.units' line 7\n"},
      {"qfr(x)", "units=[m;s,t] x",
       "quorvex: definition of units for output of function 'qfr' has too "
       "many entries in 'fn.units' line 7\n"},
      {"qfr(x)", "units=[m,s] x", "quorvex: definition of function 'qfr' has "
                                  "too many units in 'fn.units' line 7\n"},
      {"qfr(x,y)", "units=[m,] x", "quorvex: bad function definition of 'qfr' "
                                   "in 'fn.units' line 7\n"},
      {"qfr(a,b)", "units=[m,m;] a*b",
       "quorvex: 'units=' specification for multivariate function 'qfr' has "
       "inverse dimensions on line 7 of 'fn.units'.\n"},
      {"qfr(a,b)", "range=[0,) a*b", "quorvex: range given in definition of "
                                     "multivariate function 'qfr' on line 7 "
                                     "of 'fn.units'.\n"},
      {"qfr(a,b)", "a*b ; qfr", "quorvex: multivariate function 'qfr' has an "
                                "inverse on line 7 of 'fn.units'.\n"},
      // keywords in general
      {"qfr(x)", "units=[m] units=[m] x",
       "quorvex: keyword 'units=' repeated in definition of 'qfr' on line 7 "
       "of 'fn.units'.\n"},
      {"qfr(x)", "units=[m]x x",
       "quorvex: unexpected character 'x' after 'units=' specification given "
       "in\n       definition of 'qfr' on line 7 of 'fn.units'.\n"},
      {"qfr(x)", "units=[;m] range=[0,1]; x",
       "quorvex: unexpected character ';' after 'range=' specification given "
       "in\n       definition of 'qfr' on line 7 of 'fn.units'.\n"},
      {"qfr(x)", "[m] x", "quorvex: function 'qfr' missing keyword before '[' "
                          "on line 7 of 'fn.units'\n"},
      // intervals
      {"qfr2(x)", "domain=[1,2] x",
       "quorvex: function 'qfr2' defined on line 7 of 'fn.units' has domain "
       "interval without corresponding units.\n"},
      {"qfr2(x)", "range=(,-1) x", "quorvex: function 'qfr2' defined on line "
                                   "7 of 'fn.units' has range with no "
                                   "units.\n"},
      {"qfr2(x)", "units=[m] domain=[2,1] x",
       "quorvex: second endpoint for interval must be greater than the first\n"
       "       in definition of 'qfr2' in 'fn.units' line 7\n"},
      {"qfr2(x)", "units=[;m] range=[1,1] x",
       "quorvex: second endpoint for interval must be greater than the first\n"
       "       in definition of 'qfr2' in 'fn.units' line 7\n"},
      {"qfr2(x)", "units=[m] domain=[1x, 2 3] x",
       "quorvex: malformed number '1x' in interval after 'domain=' in "
       "definition of 'qfr2' in 'fn.units' line 7\n"
       "quorvex: malformed number '2 3' in interval after 'domain=' in "
       "definition of 'qfr2' in 'fn.units' line 7\n"},
      {"qfr2(x)", "units=[m] domain=[1 2] x",
       "quorvex: interval missing its comma in definition of 'qfr2' in "
       "'fn.units' line 7\n"},
      // Once an error is counted the endpoints are no longer compared.
      {"qfr2(x)", "units=[m] domain= z[2,1] x",
       "quorvex: unexpected characters (z) before '[' in definition of 'qfr2' "
       "in 'fn.units' line 7\n"},
      {"qfr2(x)", "units=[m] domain=x",
       "quorvex: expecting '[' or '(' after 'domain=' in definition of 'qfr2' "
       "in 'fn.units' line 7\n"
       "quorvex: unexpected character 'x' after 'domain=' specification given "
       "in\n       definition of 'qfr2' on line 7 of 'fn.units'.\n"},
      {"qfr2(x)", "units=[m] domain=[1,",
       "quorvex: expecting ']' or ')' after 'domain=' in definition of 'qfr2' "
       "in 'fn.units' line 7\n"
       "quorvex: unexpected character '1' after 'domain=' specification given "
       "in\n       definition of 'qfr2' on line 7 of 'fn.units'.\n"},
      {"qfr2(a,b)", "domain=[0,),[0,),[0,) a*b",
       "quorvex: definition of function 'qfr2' has too many intervals in "
       "domain in 'fn.units' line 7\n"},
  };
  // EXPECT and not ASSERT inside the loop, so a failing row does not hide the ones after it; the
  // trace names the row.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.definition);
    outcome r = function(c.word, c.definition);
    EXPECT_EQ(ERR_FILEERRORS, r.code);
    EXPECT_EQ(c.message, r.message);
  }
  // These lookups cover the rows that use the two names: a single one stored by mistake would
  // leave an entry here.
  EXPECT_EQ(nullptr, findfunction(testdatabase(), "qfr"));
  EXPECT_EQ(nullptr, findfunction(testdatabase(), "qfr2"));
}

TEST_F(funcdefs, unexpectedendofvalue) {
  // The value of a keyword ending the text counts as followed by '\0'.
  outcome r = function("qfend(x)", "units=[m]");
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  // Added as a char, the NUL becomes part of the string; inside a literal it would end the text at
  // that point.
  EXPECT_EQ(std::string("quorvex: unexpected character '") + '\0' +
                "' after 'units=' specification given in\n       definition "
                "of 'qfend' on line 7 of 'fn.units'.\n",
            r.message);
}

// Calls newfunction directly, because run supplies an error stream each time. Both a plain
// definition and a copy line must be refused with a null errfile.
TEST_F(funcdefs, silentwithouterrfile) {
  char word[] = "qfquiet(x,)";
  char definition[] = "x";
  int count = 0;
  EXPECT_EQ(ERR_FILEERRORS,
            newfunction(testdatabase(), word, definition, &count, 1, FILENAME, nullptr, 0));
  // With the list closed at once by the ')' in the next text, this is a copy line whose source,
  // "nothing", is not defined.
  char copyword[] = "qfquiet2(";
  char other[] = ") nothing";
  EXPECT_EQ(ERR_FILEERRORS,
            newfunction(testdatabase(), copyword, other, &count, 1, FILENAME, nullptr, 0));
  // count goes up for new entries and not for refused lines.
  EXPECT_EQ(0, count);
  EXPECT_EQ(nullptr, findfunction(testdatabase(), "qfquiet"));
}

// The three sources differ in kind: a function with both directions, one with forward alone, and a
// table. Each copy is compared with its source field by field.
TEST_F(funcdefs, copies) {
  ASSERT_EQ(0, function("qfsrc(x)", "units=[m;s] domain=[0,) x*2 ; qfsrc/2")
                   .code);
  ASSERT_EQ(0, function("qfplain(x)", "x+1").code);
  // The numbers are pairs, giving the points (1, 10) and (2, 20); that is where the 20 expected
  // from points[1].y comes from.
  ASSERT_EQ(0, run(newtable, "qtsrc[kg]", "noerror 1 10 2 20").code);

  static const struct {
    // other is the text as written on the line, with blanks or brackets; source is the bare name
    // for looking up the entry to compare with.
    const char *word, *other, *source;
  } cases[] = {
      {"qfcopy()", "qfsrc", "qfsrc"},
      {"qfcopy2()", " qfsrc() ", "qfsrc"},
      {"qfcopy3(", ") qfsrc", "qfsrc"},
      {"qfcopy4()", "qfplain", "qfplain"},
      {"qfcopy5()", "qtsrc", "qtsrc"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    int count = 0;
    outcome r = function(c.word, c.other, 9, 0, &count);
    ASSERT_EQ(0, r.code);
    EXPECT_EQ("", r.message);
    EXPECT_EQ(1, count);
    // Keeps the characters before '(' : "qfcopy3(" gives "qfcopy3".
    std::string name(c.word, std::string(c.word).find('('));
    funcentry *copy = findfunction(testdatabase(), name.c_str());
    funcentry *source = findfunction(testdatabase(), c.source);
    ASSERT_NE(nullptr, copy);
    // The copy records the line that made it, 9, and not the line of its source, 7.
    EXPECT_EQ(9, copy->line);
    EXPECT_EQ(source->noerror, copy->noerror);
    if (source->istable()) {
      ASSERT_EQ(2, copy->npoints());
      EXPECT_EQ(20, copy->points[1].y);
      EXPECT_STREQ("kg", copy->tableunits);
      // A table has no forward text, and the continue skips the function checks, which read
      // params[0] and domains[0].
      EXPECT_EQ(nullptr, copy->forward.definition);
      continue;
    }
    EXPECT_FALSE(copy->istable());
    EXPECT_STREQ(source->forward.definition, copy->forward.definition);  // interned, so shared
    EXPECT_STREQ(source->forward.definition, copy->forward.definition);
    EXPECT_STREQ(source->forward.params[0], copy->forward.params[0]);
    const interval &domain = source->forward.domains[0];
    expectinterval(copy->forward.domains[0], domain.min, domain.max,
                   domain.minopen, domain.maxopen);
    // EXPECT_STREQ takes two null pointers as equal, so this also holds for qfplain, which has no
    // units.
    EXPECT_STREQ(source->inverse.units[0], copy->inverse.units[0]);
    if (source->inverse.definition) {
      EXPECT_STREQ("qfsrc/2", copy->inverse.definition);
      // The parameter keeps the source's name and not the copy's, because the copied text
      // "qfsrc/2" refers to it by that name.
      EXPECT_STREQ("qfsrc", copy->inverse.params[0]);
    } else {
      EXPECT_EQ(nullptr, copy->inverse.definition);
      EXPECT_TRUE(copy->inverse.params.empty());
    }
  }

  // The copy holds what its source held when it was made.
  ASSERT_EQ(0, function("qfsrc(y)", "y*3").code);
  EXPECT_STREQ("x*2", findfunction(testdatabase(), "qfcopy")->forward.definition);
  EXPECT_STREQ("qfsrc/2", findfunction(testdatabase(), "qfcopy")->inverse.definition);
}

// The order of checks shows in the last row: sqrt is refused as built in although its source is
// undefined too, so the name is checked before the source is looked up.
TEST_F(funcdefs, copyrefusals) {
  static const struct {
    const char *word, *other, *message;
  } cases[] = {
      {"qfbadcopy()", "qfsrc*2", "quorvex: bad function definition of "
                                 "'qfbadcopy' in 'fn.units' line 7\n"},
      {"qfbadcopy()", "()", "quorvex: bad function definition of 'qfbadcopy' "
                            "in 'fn.units' line 7\n"},
      {"qfbadcopy()", "qfnowhere()",
       "quorvex: bad definition for 'qfbadcopy' in 'fn.units' line 7, "
       "function 'qfnowhere' not defined\n"},
      {"sqrt()", "qfnowhere", "quorvex: redefinition of built-in function "
                              "'sqrt' in file 'fn.units' on line 7 ignored.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.other);
    outcome r = function(c.word, c.other);
    EXPECT_EQ(ERR_FILEERRORS, r.code);
    EXPECT_EQ(c.message, r.message);
  }
  EXPECT_EQ(nullptr, findfunction(testdatabase(), "qfbadcopy"));

  // A command name passes the name check of both steps, so it warns twice.
  outcome r = function("help()", "qfnowhere");
  EXPECT_EQ(ERR_FILEERRORS, r.code);
  const std::string warning =
      "quorvex: unit name 'help' in file 'fn.units' on line 7 may be hidden by "
      "command with the same name.\n";
  // The name itself draws just the warning; the undefined source is what makes the line fail.
  EXPECT_EQ(warning + warning +
                "quorvex: bad definition for 'help' in 'fn.units' line 7, "
                "function 'qfnowhere' not defined\n",
            r.message);
}

// A redefinition empties the existing entry, which here is also the source, so the contents must
// outlive that step.
TEST_F(funcdefs, copyofitselfkeepsdefinition) {
  ASSERT_EQ(0, function("qfself(x)", "x*4 ; qfself/4", 3).code);
  testdatabase().reportredefinitions = true;
  outcome r = function("qfself()", "qfself", 8);
  EXPECT_EQ(0, r.code);
  EXPECT_EQ("quorvex: function 'qfself' defined on line 3 of 'fn.units' is "
            "redefined on line 8 of 'fn.units'.\n",
            r.message);
  funcentry *f = findfunction(testdatabase(), "qfself");
  EXPECT_STREQ("x*4", f->forward.definition);
  EXPECT_STREQ("qfself/4", f->inverse.definition);
  EXPECT_EQ(3, f->line);
}

TEST_F(funcdefs, redefinition) {
  ASSERT_EQ(0, function("qfre(x)", "x", 3).code);
  ASSERT_EQ(0, function("qfreother(x)", "x+2", 4).code);
  ASSERT_EQ(0, run(newtable, "qfretable[m]", "1 2", 5).code);
  // Held through all the redefinitions below. That works because a redefinition refills the same
  // entry instead of making another.
  funcentry *entry = findfunction(testdatabase(), "qfre");
  const std::string message =
      "quorvex: function 'qfre' defined on line 3 of 'fn.units' is redefined "
      "on line 9 of 'fn.units'.\n";

  int count = 0;
  EXPECT_EQ("", function("qfre(x)", "x*2", 9, 0, &count).message);  // check off
  testdatabase().reportredefinitions = true;
  // Crosses the two forms of line, a parameter list and a copy, with redefine off and on. The flag
  // silences the message but must not change what is stored.
  static const struct {
    const char *word, *definition;
    int redefine;
    const char *forward;
  } cases[] = {
      {"qfre(y)", "y*3", 0, "y*3"},
      {"qfre(y)", "y*4", 1, "y*4"},
      {"qfre()", "qfreother", 0, "x+2"},
      {"qfre()", "qfreother", 1, "x+2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.definition);
    // Each definition moves the line to 9, the silent one above included, so it is set back to the
    // 3 that the expected message names.
    entry->line = 3;
    outcome r = function(c.word, c.definition, 9, c.redefine, &count);
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(c.redefine ? "" : message, r.message);
    EXPECT_EQ(entry, findfunction(testdatabase(), "qfre"));
    EXPECT_STREQ(c.forward, entry->forward.definition);
    EXPECT_EQ(9, entry->line);
  }
  // Five redefinitions were handed this count, one before the loop and four in it, and none made a
  // new entry.
  EXPECT_EQ(0, count);

  // A refused redefinition leaves the old one in place.
  EXPECT_EQ(ERR_FILEERRORS, function("qfre(x)", "domain=[1,2] x", 10).code);
  // The text left by the last case. The line was refused for a domain without units, and that
  // happens before the old contents are cleared.
  EXPECT_STREQ("x+2", entry->forward.definition);

  // A function replaces a table in the same entry.
  funcentry *table = findfunction(testdatabase(), "qfretable");
  outcome r = function("qfretable(x)", "x", 11);
  EXPECT_EQ("quorvex: function 'qfretable' defined on line 5 of 'fn.units' is "
            "redefined on line 11 of 'fn.units'.\n",
            r.message);
  // Same address as before, so pointers to the table's entry now see the function. The checks
  // below make sure that nothing of the table is left to make the entry look like one.
  EXPECT_EQ(table, findfunction(testdatabase(), "qfretable"));
  EXPECT_FALSE(table->istable());
  EXPECT_EQ(nullptr, table->tableunits);
  EXPECT_STREQ("x", table->forward.definition);
}

}  // namespace
