// suggest_test.cc: the known names offered for an unknown one, over the
// names of terminal.units.
#include "assist/suggest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

typedef std::vector<std::string> names;

class suggestions : public testing::Test {
 protected:
  void SetUp() override {
    loadtestunits("algebra.units");
    loadtestunits("terminal.units");
  }
};

TEST_F(suggestions, nearnames) {
  static const struct {
    const char *unknown;
    names expected;
  } cases[] = {
      {"wombta", {"wombat"}},                // two letters swapped are one edit
      {"wmbat", {"wombat"}},
      {"tarsiex", {"tarsier", "tarsius"}},   // nearest first
      {"zup", {"zap", "zip", "zop"}},        // ties in name order
      {"degw", {"degW", "degV", "degX"}},    // but a change of case is nearest
      {"zxq", {}},                           // a short name allows one edit only
      {"zp", {}},                            // and a shorter one none
      {"glidde", {"glide"}},                 // functions, tables and unit lists too
      {"glomq", {"glomp", "glorp"}},
      {"unrelatedname", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.unknown);
    EXPECT_EQ(c.expected, suggestnames(testcontext(), c.unknown, 3));
  }
}

TEST_F(suggestions, prefixesandplurals) {
  static const struct {
    const char *unknown;
    names expected;
  } cases[] = {
      {"glorpwombta", {"glorpwombat"}},   // a typo after the prefix
      {"glarpwombat", {"glorpwombat"}},   // a typo in the prefix
      {"glwomabt", {"glwombat"}},         // an abbreviation, typed exactly
      {"wombatts", {"wombats"}},          // the plural form is the nearer
      {"glorpwobbels", {"glorpwobbles"}},
      {"wallabis", {"wallabies"}},        // one form of each unit: the nearer
      {"glnt", {"glint"}},                // not gl + ft: an abbreviation costs one edit
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.unknown);
    EXPECT_EQ(c.expected, suggestnames(testcontext(), c.unknown, 3));
  }
}

TEST_F(suggestions, mostbounds) {
  EXPECT_EQ(names({"zap", "zip"}), suggestnames(testcontext(), "zup", 2));
  EXPECT_EQ(names(), suggestnames(testcontext(), "zup", 0));
}

}  // namespace
