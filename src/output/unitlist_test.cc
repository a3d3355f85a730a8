// unitlist_test.cc: the counts of a conversion to a unit list, and how the
// printer shows them and their faults.
#include "output/unitlist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/settings.h"
#include "expr/grammar.h"
#include "output/evaluate.h"
#include "support/testsupport.h"

namespace {

class unitlists : public testing::Test {
 protected:
  void SetUp() override {
    resettestsettings();
    loadtestunits("algebra.units");
  }
  void TearDown() override {
    releaseunit(&have);
    resettestsettings();
  }

  // The counts of quantity in list, which is kept for the parts' texts.
  unitlistvalue compute(const char *quantity, const char *list) {
    releaseunit(&have);
    resetunit(&have);
    EXPECT_EQ(0, evaluateinput(testsession(), &have, quantity, -1)) << quantity;
    text = list;
    return computeunitlist(testsession(), &have, &text[0]);
  }

  unitvalue have{};
  std::string text;
};

// The units and counts of the parts, as "ft=5 inch=3".
std::string parts(const unitlistvalue &v) {
  std::string shown;
  for (const unitlistpart &part : v.parts) {
    char number[32];
    snprintf(number, sizeof number, "%.10g", part.shown);
    shown += (shown.empty() ? "" : " ") + std::string(part.unit) + "=" + number;
  }
  return shown;
}

TEST_F(unitlists, counts) {
  static const struct {
    const char *quantity;
    const char *list;
    const char *parts;
    bool negative;
    const char *lastunit;
  } cases[] = {
      {"5.25 ft", "ft;inch", "ft=5 inch=3", false, "inch"},
      // The sign is kept apart: every count is a magnitude.
      {"-5.25 ft", "ft;inch", "ft=5 inch=3", true, "inch"},
      // Once nothing remains the later elements are not computed.
      {"2 ft", "ft;inch;cm", "ft=2", false, "cm"},
      // Zero shows in every element.
      {"0 m", " ft ; inch ", "ft=0 inch=0", false, "inch"},
      // An empty last element repeats the one before.
      {"1.5 inch", "ft;inch;", "ft=0 inch=1 inch=0.5", false, "inch"},
      // A count whose fraction rounds up to a whole one carries.
      {"2.999999999 ft", "ft;inch", "ft=3", false, "inch"},
  };
  for (const auto &c : cases) {
    unitlistvalue v = compute(c.quantity, c.list);
    EXPECT_EQ(LISTOK, v.fault) << c.quantity << " to " << c.list;
    EXPECT_EQ(c.parts, parts(v)) << c.quantity << " to " << c.list;
    EXPECT_EQ(c.negative, v.negative) << c.quantity;
    EXPECT_EQ(c.lastunit, v.lastunit) << c.list;
    EXPECT_EQ(0, v.adjustment) << c.quantity;
  }
}

TEST_F(unitlists, roundingtothelastelement) {
  testsession().settings.display.round = 1;
  static const struct {
    const char *quantity;
    const char *parts;
    int direction;  // of the adjustment
  } cases[] = {
      {"100.6 cm", "meter=1 cm=1", 1},
      {"100.4 cm", "meter=1", -1},
      // For a negative quantity the value moves opposite to its magnitude.
      {"-100.6 cm", "meter=1 cm=1", -1},
      {"100 cm", "meter=1", 0},
  };
  for (const auto &c : cases) {
    unitlistvalue v = compute(c.quantity, "meter;cm;");
    EXPECT_EQ(LISTOK, v.fault) << c.quantity;
    EXPECT_EQ(c.parts, parts(v)) << c.quantity;
    EXPECT_EQ(c.direction, (v.adjustment > 0) - (v.adjustment < 0)) << c.quantity;
    EXPECT_EQ("cm", v.roundedto) << c.quantity;
  }
}

TEST_F(unitlists, faults) {
  static const struct {
    const char *quantity;
    const char *list;
    unitlistfault fault;
    const char *faulttext;
    const char *parts;
  } cases[] = {
      {"5 ft", "s;inch", LISTNONCONFORMABLE, "s", ""},
      {"5.5 ft", "ft;m +", LISTPARSE, "m +", "ft=5"},
      {"5 ft", "ft;nosuchunit", LISTREDUCE, "nosuchunit", "ft=5"},
      {"5 ft", "ft;selfloop", LISTREDUCE, "selfloop", "ft=5"},
      // The count itself would overflow a double.
      {"1e300 m", "1e-10 m;m", LISTTOOLARGE, "1e-10 m", ""},
  };
  for (const auto &c : cases) {
    unitlistvalue v = compute(c.quantity, c.list);
    EXPECT_EQ(c.fault, v.fault) << c.list;
    ASSERT_NE(nullptr, v.faulttext) << c.list;
    EXPECT_STREQ(c.faulttext, v.faulttext) << c.list;
    EXPECT_EQ(c.parts, parts(v)) << c.list;
  }

  unitvalue infinite = have;
  infinite.factor = INFINITY;
  std::string list = "ft;inch";
  EXPECT_EQ(LISTNOTFINITE, computeunitlist(testsession(), &infinite, &list[0]).fault);

  // When rounding, the last element is the unit rounded to.
  testsession().settings.display.round = 1;
  unitlistvalue v = compute("5 ft", "ft;nosuchunit");
  EXPECT_EQ(LISTROUNDING, v.fault);
  EXPECT_EQ("nosuchunit", v.rounding);
}

// A fault after some counts: the counts reach screen and log, the error the
// screen alone, after them.
TEST_F(unitlists, printerkeepserrorsfromthelog) {
  memorystream screen;
  memorystream log;
  outputsink out{screen.stream, log.stream};
  unitlistvalue v = compute("5.5 ft", "ft;m +");
  char havetext[] = "5.5 ft";
  EXPECT_EQ(1, printunitlist(testsession(), out, havetext, &have, v));
  EXPECT_EQ("\t5 ft", log.str());
  EXPECT_EQ("\t5 ft" + std::string("Error in 'm +': ") + v.message + "\n", screen.str());
}

// The values handed back match what is shown, signed.
TEST_F(unitlists, valuesbesidetheoutput) {
  memorystream screen;
  outputsink out{screen.stream, nullptr};
  resetunit(&have);
  ASSERT_EQ(0, evaluateinput(testsession(), &have, "-5.25 ft", -1));
  char havetext[] = "-5.25 ft";
  char list[] = "ft;inch";
  std::vector<double> values;
  EXPECT_EQ(0, convertunitlist(testsession(), out, havetext, &have, list, &values));
  EXPECT_EQ("\t-5 ft - 3 inch\n", screen.str());
  EXPECT_EQ((std::vector<double>{-5, -3}), values);
}

}  // namespace
