// display_test.cc: the conversion, conformability, definition and unit-list
// displays, written to a memory sink.
#include "output/display.h"

#include <gtest/gtest.h>

#include <string>

#include "algebra/reduce.h"
#include "core/settings.h"
#include "expr/grammar.h"
#include "output/evaluate.h"
#include "output/unitlist.h"
#include "search/check.h"
#include "support/testsupport.h"

namespace {

// A sink whose screen and log are two memory streams.
struct memorysink {
  // The streams must stay declared before sink: members are initialised in declaration order, and
  // sink is built from both.
  memorystream screen;
  memorystream log;
  outputsink sink{screen.stream, log.stream};
};

class displays : public testing::Test {
 protected:
  // Settings are reset on both sides of a test, because the session is shared and some tests
  // change its verbose setting.
  void SetUp() override {
    resettestsettings();
    loadtestunits("algebra.units");
  }
  void TearDown() override { resettestsettings(); }

  // The column of -1 asks evaluateinput for an error line that quotes the text instead of a caret.
  unitvalue value(const char *text) {
    unitvalue u;
    EXPECT_EQ(0, evaluateinput(testsession(), &u, text, -1)) << text;
    return u;
  }
};

TEST_F(displays, conversioninthreelayouts) {
  static const struct {
    int verbose;
    const char *text;
  } cases[] = {
      {1, "\t* 2.54\n\t/ 0.39370079\n"},
      {2, "\tinch = 2.54 cm\n\tinch = (1 / 0.39370079) cm\n"},
      {0, "2.54\n0.39370079\n"},
  };
  // Each layout gets a new sink, so the comparison sees the output of one conversion only.
  for (const auto &c : cases) {
    testsession().settings.display.verbose = c.verbose;
    memorysink out;
    unitvalue have = value("inch");
    unitvalue want = value("cm");
    EXPECT_EQ(0,
              printconversion(testdatabase(), testsession().settings.display,
                              testsession().settings.number, out.sink, "inch", &have, "cm", &want));
    EXPECT_EQ(c.text, out.screen.str());
    EXPECT_EQ(c.text, out.log.str());  // the log gets every byte
  }
}

// hertz reduces to 1/s, so it matches s only after its products are swapped. An inch matches s
// neither way and must return -1.
TEST_F(displays, reciprocalandnonconformable) {
  memorysink out;
  unitvalue have = value("hertz");
  unitvalue want = value("s");
  EXPECT_EQ(0,
            printconversion(testdatabase(), testsession().settings.display,
                            testsession().settings.number, out.sink, "hertz", &have, "s", &want));
  // The tabs and the "* " and "/ " marks belong to verbose 1, the level in force after the reset.
  EXPECT_EQ("\treciprocal conversion\n\t* 1\n\t/ 1\n", out.screen.str());

  memorysink error;
  unitvalue inch = value("inch");
  EXPECT_EQ(-1,
            printconversion(testdatabase(), testsession().settings.display,
                            testsession().settings.number, error.sink, "inch", &inch, "s", &want));
  EXPECT_EQ("conformability error\n\t0.0254 m\n\t1 s\n", error.screen.str());

  memorysink verbose;
  // Calling the function directly gives the layout for level 2 without changing the shared
  // settings.
  printnonconformable(testsession().settings.number, verbose.sink, 2, "inch", &inch, "s", &want);
  EXPECT_EQ("conformability error\n\tinch = 0.0254 m\n\ts = 1 s\n", verbose.screen.str());
}

TEST_F(displays, definitionchain) {
  memorysink out;
  unitvalue have = value("ft");
  showdefinition(testcontext(), testsession().settings.display, testsession().settings.number,
                 out.sink, "ft", &have);
  // The chain has one step, 12 inch, followed by the reduced form: 12 * 0.0254 = 0.3048 m.
  EXPECT_EQ("        Definition: 12 inch = 0.3048 m\n", out.screen.str());
}

TEST_F(displays, unitlistconversion) {
  memorysink out;
  unitvalue have = value("5.25 ft");
  char list[] = "ft;inch";
  char havetext[] = "5.25 ft";
  EXPECT_EQ(0, convertunitlist(testsession(), out.sink, havetext, &have, list));
  // 5.25 ft leaves 0.25 ft after the whole feet, and 0.25 * 12 = 3 inch.
  EXPECT_EQ("\t5 ft + 3 inch\n", out.screen.str());
}

TEST_F(displays, screenonlyskipsthelog) {
  memorysink out;
  outputsink screen = out.sink.screenonly();
  screen.puts("shown");
  EXPECT_EQ("shown", out.screen.str());
  EXPECT_EQ("", out.log.str());
}

TEST_F(displays, checkwritestoitssink) {
  memorysink out;
  checkunits(testsession(), out.sink, 0);
  std::string text = out.screen.str();
  // The check may report other units too, so the test searches for single messages and shows the
  // whole output on failure. deepbad parses but names an unknown unit, while badsyntax already
  // fails in the parser.
  EXPECT_NE(std::string::npos,
            text.find("'deepbad' defined as '2 ft nosuchunit' irreducible: Unknown unit "
                      "'nosuchunit'\n"))
      << text;
  EXPECT_NE(std::string::npos, text.find("'badsyntax' defined as 'm +': Parse error\n")) << text;
}

}  // namespace
