// hints_test.cc: the hints for a fraction read as a reciprocal, a
// temperature difference taken for a reading and a product meant as a sum.
#include "assist/hints.h"

#include <gtest/gtest.h>

#include <string>

#include "output/evaluate.h"
#include "support/testsupport.h"

namespace {

// One conversion: what was typed at each prompt and the hint expected.
struct conversioncase {
  // The same text is evaluated and handed to the hint function, so it must be a valid expression
  // as well as the spelling under test.
  const char *have;
  const char *want;
  // An empty string expects that no hint applies.
  const char *hint;
};

// Loads the test units afresh for each test and turns a pair of typed texts into the values a hint
// function needs. The wrappers below give the hint functions one four-argument shape, so a single
// hintfor serves them all.
class hints : public testing::Test {
 protected:
  void SetUp() override {
    resettestsettings();
    loadtestunits("algebra.units");
    loadtestunits("terminal.units");
  }

  // The hint fn gives for the values of the two texts.
  template <typename hintfn>
  std::string hintfor(hintfn fn, const conversioncase &c) {
    unitvalue have;
    unitvalue want;
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // that returns void. A text that does not evaluate is named in the failure.
    EXPECT_EQ(0, evaluateinput(testsession(), &have, c.have, -1)) << c.have;
    EXPECT_EQ(0, evaluateinput(testsession(), &want, c.want, -1)) << c.want;
    std::string hint = fn(c.have, &have, c.want, &want);
    // The hint is a std::string with its own text, so both values can be released before it is
    // returned.
    releaseunit(&have);
    releaseunit(&want);
    return hint;
  }
};

// The unnamed parameter drops the "You want" text, which reciprocalhint does not take.
std::string reciprocal(const char *have, const unitvalue *hv, const char *, const unitvalue *wv) {
  return reciprocalhint(testdatabase(), have, hv, wv);
}

std::string temperature(const char *have, const unitvalue *hv, const char *want,
                        const unitvalue *wv) {
  return temperaturehint(testdatabase(), have, hv, want, wv);
}

std::string sum(const char *have, const unitvalue *hv, const char *, const unitvalue *wv) {
  return sumhint(testsession(), have, hv, wv);
}

TEST_F(hints, fractionreadasreciprocal) {
  // "1/2 tcup" divides by the whole product 2 tcup, so it is a reciprocal volume and only its
  // reciprocal conforms to cm^3. With "1|2 tcup" the reciprocal conforms to 1/m^3 too, yet the
  // text lacks the '/' form, so no hint is due. Numbers are expected back as typed (2e1), blanks
  // around '/' removed.
  static const conversioncase cases[] = {
      {"1/2 tcup", "cm^3",
       "Hint: 1/2 tcup is 1/(2 tcup); for 1/2 of a tcup write 1|2 tcup or (1/2) tcup"},
      {"3 / 4 tcup", "m^3",
       "Hint: 3/4 tcup is 3/(4 tcup); for 3/4 of a tcup write 3|4 tcup or (3/4) tcup"},
      {"1.5/2e1 tcup wombat", "m^4",
       "Hint: 1.5/2e1 tcup wombat is 1.5/(2e1 tcup wombat); "
       "for 1.5/2e1 of a tcup wombat write 1.5|2e1 tcup wombat or (1.5/2e1) tcup wombat"},
      {"1/2 tcup", "1/m^3", ""},      // conforms as it is
      {"1/2 tcup * m", "m^2", ""},    // '*' does not bind tighter than '/'
      {"1|2 tcup", "1/m^3", ""},
      {"tcup/2 tcup", "1", ""},
      {"1/2", "1", ""},
  };
  for (const auto &c : cases) {
    // Every case fails at the same source line, so the trace tells which one it was.
    SCOPED_TRACE(c.have);
    EXPECT_EQ(c.hint, hintfor(reciprocal, c));
  }
}

TEST_F(hints, temperaturedifference) {
  // Either side may lack a reading function: degX has none, so "5 degX" to degV names only tempV,
  // and to K nothing is left to suggest. "3 degV" is not a lone unit name, so only tempW(2) is
  // offered.
  static const conversioncase cases[] = {
      {"75 degW", "degV",
       "Hint: for a temperature reading convert tempW(75) to tempV"},
      {"-40 degW", "K", "Hint: for a temperature reading use tempW(-40)"},
      {"2.5degW", "degV",
       "Hint: for a temperature reading convert tempW(2.5) to tempV"},
      {"2 degW", "3 degV", "Hint: for a temperature reading use tempW(2)"},
      {"5 degX", "degV", "Hint: for a temperature reading convert to tempV"},
      {"5 degX", "K", ""},           // no reading function on either side
      {"75 degW", "degW", ""},
      {"degW", "degV", ""},          // no number
      {"tempW(75)", "degV", ""},     // already a reading
      {"75 degW + 2 degV", "degV", ""},
      {"75 m", "cm", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.have);
    EXPECT_EQ(c.hint, hintfor(temperature, c));
  }
}

TEST_F(hints, productmeantasasum) {
  // "5 ft 10 inch" is 50 ft inch, an area: it conforms to cm^2 but not to cm, though ft and inch
  // each do. The hint quotes "2ft" as typed but spaces it as "2 ft" in the sum.
  static const conversioncase cases[] = {
      {"5 ft 10 inch", "cm", "Hint: 5 ft 10 inch is a product; for the sum type 5 ft + 10 inch"},
      {"1 m 2ft 3.5 inch", "ft",
       "Hint: 1 m 2ft 3.5 inch is a product; for the sum type 1 m + 2 ft + 3.5 inch"},
      {"5 ft 10 s", "cm", ""},       // s is no length
      {"5 ft 10 inch", "cm^2", ""},  // conforms as it is
      {"5 ft * 10 inch", "cm", ""},
      {"5 ft 10", "cm", ""},
      {"5 ft", "s", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.have);
    EXPECT_EQ(c.hint, hintfor(sum, c));
  }
}

TEST_F(hints, firstthatappliesandnothingprinted) {
  static const conversioncase cases[] = {
      {"1/2 tcup", "cm^3",
       "Hint: 1/2 tcup is 1/(2 tcup); for 1/2 of a tcup write 1|2 tcup or (1/2) tcup"},
      {"75 degW", "degV",
       "Hint: for a temperature reading convert tempW(75) to tempV"},
      {"5 ft 10 inch", "cm", "Hint: 5 ft 10 inch is a product; for the sum type 5 ft + 10 inch"},
      {"5 ft", "cm", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.have);
    // Set by reference inside the lambda, since capturestdout returns the printed text and not the
    // hint.
    std::string hint;
    EXPECT_EQ("", capturestdout([&] {
                hint = hintfor(
                    [](const char *h, const unitvalue *hv, const char *w, const unitvalue *wv) {
                      return conversionhint(testsession(), h, hv, w, wv);
                    },
                    c);
              }));
    EXPECT_EQ(c.hint, hint);
  }
}

}  // namespace
