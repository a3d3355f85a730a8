// complete_test.cc: the completion candidates for a word at the prompts,
// over the names of terminal.units.
#include "assist/complete.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

typedef std::vector<std::string> names;

class completion : public testing::Test {
 protected:
  void SetUp() override {
    loadtestunits("algebra.units");
    loadtestunits("terminal.units");
  }
};

TEST_F(completion, namesofeverykind) {
  static const struct {
    const char *word;
    names expected;
  } cases[] = {
      // units, a prefix's own name, a function, a table, a unit list
      {"wo", {"wobble", "wombat", "wombatfoot"}},
      {"glo", {"glomp", "gloria", "glorpy"}},  // prefixes only when nothing else matches
      {"gli", {"glide", "glint"}},
      {"zip", {"zip"}},
      {"nosuchname", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.expected, completions(testcontext(), c.word, std::string(c.word).size()));
  }
}

TEST_F(completion, unitsafterawholewordprefix) {
  static const struct {
    const char *word;
    names expected;
  } cases[] = {
      {"glorpwo", {"glorpwobble", "glorpwombat", "glorpwombatfoot"}},
      // glorpwa- is the longer prefix of glorpwallaby, which then fails
      {"glorpw", {"glorpwa", "glorpwobble", "glorpwombat", "glorpwombatfoot"}},
      // a prefix alone is not followed by every unit, and a unit ranks
      // before the prefixes
      {"glorp", {"glorpy"}},
      // an abbreviation does not complete over the units
      {"glwo", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.expected, completions(testcontext(), c.word, std::string(c.word).size()));
  }
}

// Plain names and everyday units after a prefix first; other prefixed
// names and prefixes only when those are none; names beyond ASCII only for
// a word that has such characters or when nothing else matches.
TEST_F(completion, rankedcandidates) {
  loadtestunits("ranking.units");
  static const struct {
    const char *word;
    names expected;
  } cases[] = {
      {"vrokm", {"vrokmeter"}},  // not vrokmega, vrokmzork or vrokmzork²
      {"vrokmz", {"vrokmzork"}},
      {"vrokmzork²", {"vrokmzork²"}},
      {"vrokme", {"vrokmeter"}},  // the unit before the longer prefix
      {"mzo", {"mzork"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.expected, completions(testcontext(), c.word, std::string(c.word).size()));
  }
}

TEST(completionstem, whattabputsin) {
  static const struct {
    names candidates;
    const char *word;
    const char *stem;
  } cases[] = {
      {{"kilometer", "kilometerperhour", "kilometers", "kilometreperhour"}, "kilom", "kilometer"},
      {{"megabit", "megabyte"}, "megab", "megab"},  // one of two is no majority
      {{"metre", "metric", "metricton"}, "me", "metr"},
      {{"metre", "metric"}, "metr", "metr"},
      {{"zap"}, "z", "zap"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.stem, completionstem(c.candidates, c.word));
  }
}

TEST_F(completion, thewordthatendsatpoint) {
  static const struct {
    const char *line;
    size_t point;
    names expected;
  } cases[] = {
      {"3 wom", 5, {"wombat", "wombatfoot"}},
      {"wombat*wob", 10, {"wobble"}},
      {"tempW(za", 8, {"zap"}},
      {"zip^2/(wombatf", 14, {"wombatfoot"}},
      {"wombat zip", 3, {"wombat", "wombatfoot"}},  // the cursor inside the first word
      {"2 ta", 99, {"tarsier", "tarsius"}},         // a point past the end is the end
      {"3 ", 2, {}},
      {"3.5", 3, {}},
      {"", 0, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.expected, completions(testcontext(), c.line, c.point));
  }
  EXPECT_EQ(7u, completionstart("zip^2/(wombatf", 14));
  EXPECT_EQ(0u, completionstart("wombat", 3));
}

TEST_F(completion, commandsandsettings) {
  static const struct {
    const char *line;
    names expected;
  } cases[] = {
      {"qu", {"quit"}},
      {"  ver", {"version"}},
      {"help qu", {}},  // commands only as the first word
      {"help wom", {"wombat", "wombatfoot"}},
      {"set ", {"compact", "digits", "exponential", "format", "oneline", "quiet", "round",
                "showfactor", "strict", "terse", "unitlists", "verbose"}},
      {"set  s", {"showfactor", "strict"}},
      {"set wo", {}},  // after set, only setting names
      {"set digits=", {}},
      {"set digits 4", {}},
      {"settle wo", {"wobble", "wombat", "wombatfoot"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.expected, completions(testcontext(), c.line, std::string(c.line).size()));
  }
}

}  // namespace
