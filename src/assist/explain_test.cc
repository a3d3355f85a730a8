// explain_test.cc: the hints for what was typed, over the names of
// terminal.units: functions written like units, conversions on one line,
// feet and inches with primes, names in two words or in another case, and
// the quantity that links two that do not conform.
#include "assist/explain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/alloc.h"
#include "output/evaluate.h"
#include "support/testsupport.h"

namespace {

// Checks the hint functions against tables of typed texts, comparing whole lists so that a
// missing, extra, reordered or reworded hint fails. The fixture reloads the unit tables before
// each test, and the tests reach them through the shared test session and context. Failure hints
// and name suggestions need only text, while conversion hints also need both sides evaluated
// first.
typedef std::vector<std::string> lines;

class explain : public testing::Test {
 protected:
  void SetUp() override {
    resettestsettings();
    loadtestunits("algebra.units");
    loadtestunits("terminal.units");
  }
};

TEST_F(explain, failures) {
  // Built at run time because the sentence contains progname. Three rows share it: "to", "->" and
  // "->" with no blank after it must all split into '3 wombat' and zap.
  std::string oneline = "Hint: type the unit wanted at the You want: prompt, or run " +
                        std::string(progname) + " '3 wombat' zap";
  const struct {
    const char *text;
    // Empty means that no hint may appear, as for "to zap", which has nothing before the "to".
    lines expected;
  } cases[] = {
      {"3 glide", {"Hint: glide is a function: write glide(3)"}},
      {"-2 glide * zap", {"Hint: glide is a function: write glide(-2)"}},
      {"glide(3)", {}},
      {"3 wombat to zap", {oneline}},
      {"3 wombat -> zap", {oneline}},
      {"3 wombat ->zap", {oneline}},
      {"to zap", {}},
      {"5'10\"", {"Hint: for 5 feet 10 inches type 5 ft + 10 in"}},
      {"5 ′ 10.5 ″", {"Hint: for 5 feet 10.5 inches type 5 ft + 10.5 in"}},
      {"6'", {"Hint: for 6 feet type 6 ft"}},
      {"10''", {"Hint: for 10 inches type 10 in"}},
      {"5'10\" wombat", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, failurehints(testsession(), c.text, nullptr));
  }
}

TEST_F(explain, suggestionsfortheunknownname) {
  const struct {
    const char *text;
    const char *unknown;
    lines expected;
  } cases[] = {
      {"3 glorpwom bat", "glorpwom", {"glorpwombat"}},  // the joined name alone
      {"WOMBAT", "WOMBAT", {"wombat"}},
      {"Zap", "Zap", {"zap"}},    // zip is two edits away
      {"zapp", "zapp", {"zap"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // The limit of 3 exceeds every expected list, so the single names come from the choice of
    // candidates, not from the cap.
    EXPECT_EQ(c.expected, namesuggestions(testcontext(), c.text, c.unknown, 3));
  }
}

TEST_F(explain, quantitiesthatalinkjoins) {
  // Mass to volume divides by water, kg / (kg/m^3) = m^3, and the reverse multiplies. The last two
  // rows stay silent: nothing links kg and s, and kg already conforms to kg.
  const struct {
    const char *have;
    const char *want;
    lines expected;
  } cases[] = {
      {"2 kg", "m^3",
       {"Hint: a density links 2 kg and m^3: convert 2 kg / water for water; a substance named "
        "after the amount, as in 6 tbsp sugar, converts through its density"}},
      {"2 m^3", "kg",
       {"Hint: a density links 2 m^3 and kg: convert 2 m^3 water for water; a substance named "
        "after the amount, as in 6 tbsp sugar, converts through its density"}},
      {"3 kg m^2/s^2", "kg m^2/s^3",
       {"Hint: a time links 3 kg m^2/s^2 and kg m^2/s^3: convert (3 kg m^2/s^2) / hr for one hour"}},
      {"2 kg", "s", {}},
      {"2 kg", "kg", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.have);
    unitvalue have;
    unitvalue want;
    // A nonzero result ends the test here, so conversionhints never sees a value that failed to
    // evaluate.
    ASSERT_EQ(0, evaluateinput(testsession(), &have, c.have, -1));
    ASSERT_EQ(0, evaluateinput(testsession(), &want, c.want, -1));
    EXPECT_EQ(c.expected, conversionhints(testsession(), c.have, &have, c.want, &want));
    // conversionhints takes const pointers, so both values still belong to this loop and are
    // released on each pass.
    releaseunit(&have);
    releaseunit(&want);
  }
}

}  // namespace
