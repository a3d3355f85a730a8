// lookup_test.cc: the name tables, unit lookup through plurals and
// prefixes, and the text form of unit values.
#include "algebra/lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "algebra/tables.h"
#include "core/settings.h"
#include "expr/grammar.h"
#include "support/testsupport.h"

namespace {

class lookup : public testing::Test {
 protected:
  void SetUp() override { loadtestunits("algebra.units"); }
};

TEST(tables, hashname) {
  EXPECT_EQ(8, hashname("m"));
  EXPECT_EQ(0, hashname(""));
  // Bytes from 128 count as negative: 31 * -61 + -92 = -1983, modulo 2^32.
  EXPECT_EQ(static_cast<int>((0u - 1983u) % 101u), hashname("\xc3\xa4"));
}

TEST_F(lookup, exactthenpluralthenprefix) {
  static const struct {
    const char *name;
    int prefixok;
    const char *text;  // null: not a unit
  } cases[] = {
      {"inch", 1, "2.54 cm"},
      {"inches", 1, "inch"},        // inche is tried first
      {"centuries", 1, "century"},  // centurie, centuri, century
      {"ms", 1, "0.001 s"},         // width 2: never stripped
      {"kilometer", 1, "1000 meter"},
      {"kilometers", 1, "kilometer"},
      {"kilometers", 0, nullptr},
      {"kilo", 1, "1000 "},
      {"kft", 1, "5 m"},            // the unit wins over k and ft
      {"kilometers2", 1, nullptr},
      {"prebar", 1, nullptr},       // the longest prefix leaves "bar"; p is not tried
      {"kmeters", 1, "kmeter"},     // a plural after a prefix
      {"kkm", 1, nullptr},          // no second prefix
      {"nosuch", 1, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string scratch;
    const char *text = lookupunit(testcontext(), c.name, c.prefixok, scratch);
    if (c.text)
      EXPECT_STREQ(c.text, text);
    else
      EXPECT_EQ(nullptr, text);
  }
}

TEST_F(lookup, answersliveinthecallersscratch) {
  std::string first;
  const char *kilometer = lookupunit(testcontext(), "kilometer", 1, first);
  std::string second;
  const char *inches = lookupunit(testcontext(), "inches", 1, second);
  EXPECT_EQ(first.c_str(), kilometer);
  EXPECT_EQ(second.c_str(), inches);
  EXPECT_STREQ("inch", inches);
  EXPECT_NE(std::string::npos, first.find("meter"));  // untouched by the second call
}

TEST_F(lookup, prefixtable) {
  EXPECT_STREQ("kilo", findprefix(testdatabase(), "kilometer")->name);
  EXPECT_STREQ("k", findprefix(testdatabase(), "kft")->name);
  EXPECT_EQ(nullptr, findprefix(testdatabase(), "xyz"));
  EXPECT_EQ(nullptr, findunit(testcontext(), "kilometer"));
  EXPECT_STREQ("twice", findfunction(testdatabase(), "twice")->name);
}

TEST_F(lookup, unittext) {
  resettestsettings();
  static const struct {
    const char *expr;
    const char *text;
  } cases[] = {
      {"9.80665 kg m / s s", "9.80665 kg m / s^2"},
      {"3", "3"},
      {"2 / s", "2 / s"},
      {"m m m s m", "1 m^3 s m"},
  };
  for (const auto &c : cases) {
    unitvalue u;
    ASSERT_EQ(0, parseexpression(testcontext(), &u, c.expr, nullptr, nullptr));
    EXPECT_EQ(c.text, buildunitstr(&u, testsession().settings.number.format)) << c.expr;
    releaseunit(&u);
  }
  unitvalue u;
  resetunit(&u);
  const char *m = "m";
  u.numerator[0] = m;
  u.numerator[1] = NULLNAME;
  u.numerator[2] = m;
  u.numerator[3] = nullptr;
  EXPECT_EQ("1 m m",
            buildunitstr(&u, testsession().settings.number.format));  // a NULLNAME ends a run
}

}  // namespace

// The entries behind a name, by the same steps as the lookup above.
TEST_F(lookup, resolvenamegivestheentries) {
  static const struct {
    const char *name;
    const char *unit;    // null: none
    const char *prefix;  // null: none
    const char *singular;
  } cases[] = {
      {"inch", "inch", nullptr, ""},
      {"inches", "inch", nullptr, "inch"},
      {"centuries", "century", nullptr, "century"},
      {"kilometers", "meter", "kilo", "kilometer"},
      {"kmeters", "meter", "k", "kmeter"},
      {"kilo", nullptr, "kilo", ""},
      {"kft", "kft", nullptr, ""},
      {"kkm", nullptr, nullptr, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    resolvedname r = resolvename(testcontext(), c.name);
    EXPECT_STREQ(c.unit, r.unit ? r.unit->name : nullptr);
    EXPECT_STREQ(c.prefix, r.prefix ? r.prefix->name : nullptr);
    EXPECT_EQ(c.singular, r.singular);
    EXPECT_EQ(c.unit || c.prefix, r.found());
  }
}
