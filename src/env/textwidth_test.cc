// textwidth_test.cc: text widths in both modes and the locale name rules.
#include "env/textwidth.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const char *const LOCALEVARS[] = {"LC_ALL", "LC_CTYPE", "LANG"};

// Saves the character-type locale, UTF-8 mode, the locale name and the
// locale variables, and puts them back afterwards.
class localefixture : public ::testing::Test {
 protected:
  void SetUp() override {
    savedlocale = setlocale(LC_CTYPE, nullptr);
    savedutf8 = utf8active;
    savedname = localename;
    for (const char *name : LOCALEVARS) {
      const char *value = getenv(name);
      saved.push_back(value ? value : "");
      wasset.push_back(value != nullptr);
      unsetenv(name);
    }
  }

  void TearDown() override {
    for (size_t i = 0; i < saved.size(); i++) {
      if (wasset[i])
        setenv(LOCALEVARS[i], saved[i].c_str(), 1);
      else
        unsetenv(LOCALEVARS[i]);
    }
    setlocale(LC_CTYPE, savedlocale.c_str());
    utf8active = savedutf8;
    setlocalename(savedname.c_str());
  }

  // Switches to the C library's UTF-8 locale; false when it is missing.
  bool useutf8() {
    if (!setlocale(LC_CTYPE, "C.UTF-8"))
      return false;
    utf8active = 1;
    return true;
  }

 private:
  std::string savedlocale, savedname;
  int savedutf8;
  std::vector<std::string> saved;
  std::vector<bool> wasset;
};

using strwidth_modes = localefixture;
using localename_rules = localefixture;

}  // namespace

TEST_F(strwidth_modes, bytesoutsideutf8mode) {
  setlocale(LC_CTYPE, "C");
  utf8active = 0;
  static const struct {
    const char *text;
    int width;
  } cases[] = {{"", 0}, {"abc", 3}, {"\xc3\xa9", 2}, {"a\x80z", 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.width, strwidth(c.text));
  }
  EXPECT_EQ(2, strnwidth("\xc3\xa9x", 2));
  EXPECT_EQ(3, strnwidth("abc", 10));
}

TEST_F(strwidth_modes, charactersinutf8mode) {
  if (!useutf8())
    GTEST_SKIP() << "no C.UTF-8 locale";
  static const struct {
    const char *text;
    int width;
  } cases[] = {{"", 0},
               {"abc", 3},
               {"\xc3\xa9", 1},                    // e acute
               {"m\xc2\xb2", 2},                   // m squared
               {"\xe2\x84\xab" "x", 2},            // angstrom sign
               {"\xf0\x9d\x9b\x91", 1},            // four-byte character
               {"a\x80z", -1},                     // stray continuation byte
               {"ab\xc3", -1},                     // cut-off sequence
               {"\xc0\xaf", -1}};                  // overlong form of '/'
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.width, strwidth(c.text));
  }
  EXPECT_EQ(2, strnwidth("a\xc3\xa9z", 3));
  EXPECT_EQ(-1, strnwidth("a\xc3\xa9z", 2));  // ends inside a character
  EXPECT_EQ(0, strnwidth("\xc3\xa9", 0));
}

TEST_F(localename_rules, setuplocale) {
  static const struct {
    const char *lcall;
    int utf8;
    const char *name;
  } cases[] = {{"C", 0, "en_US"},
               {"POSIX", 0, "en_US"},
               {"C.UTF-8", 1, "en_US"},
               {"xx_NOWHERE.UTF-8", 0, "en_US"}};  // an unknown locale is C
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lcall);
    setlocale(LC_CTYPE, "C");  // as the program starts
    setenv("LC_ALL", c.lcall, 1);
    setuplocale();
    EXPECT_EQ(c.utf8, utf8active);
    EXPECT_STREQ(c.name, localename);
  }
}

TEST_F(localename_rules, setlocalenamedropscodeset) {
  static const struct {
    const char *given, *name;
  } cases[] = {{"de_DE.UTF-8", "de_DE"},
               {"fr_FR", "fr_FR"},
               {"en_GB.ISO-8859-1.x", "en_GB"},
               {".UTF-8", ""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.given);
    setlocalename(c.given);
    EXPECT_STREQ(c.name, localename);
  }
}
