// optiontexts_test.cc: the options table, the usage text and the bash
// completion name the same options.
#include "driver/options.h"

#include <getopt.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/testsupport.h"

namespace {

// The usage text, written to memory.
std::string usagetext() {
  memorystream text;
  outputsink out{text.stream, nullptr};
  writeusage(out);
  return text.str();
}

using names = std::set<std::string>;

// getopt accepts -8 only so that processargs can refuse it with the usage
// hint; no text offers it.
const char REFUSED[] = "8";

struct table {
  names shorts;                      // "-c"
  names longs;                       // "--check"
  names witharguments;               // both forms of options that take one
  std::map<std::string, char> value;  // "--check" -> 'c' for getopt's value
};

table readtable() {
  table t;
  for (const char *c = shortoptions(); *c; c++) {
    if (*c == ':' || strchr(REFUSED, *c))
      continue;
    std::string name = std::string("-") + *c;
    t.shorts.insert(name);
    if (c[1] == ':')
      t.witharguments.insert(name);
  }
  for (const struct option *o = longoptions(); o->name; o++) {
    std::string name = std::string("--") + o->name;
    t.longs.insert(name);
    if (o->has_arg == required_argument)
      t.witharguments.insert(name);
    if (!o->flag)
      t.value[name] = static_cast<char>(o->val);
  }
  return t;
}

// The usage text's option lines: "    -c, --check   ..." and
// "        --oldstar   ...".  Any other line is prose and is left alone.
struct usagelines {
  names shorts, longs;
  std::map<std::string, std::string> pairs;  // "--check" -> "-c"
};

usagelines readusage() {
  std::istringstream text(usagetext());
  static const std::regex optionline("^ {4}(?:(-[[:alnum:]]), |    )(--[a-z0-9-]+)(?: |$).*");
  usagelines u;
  std::smatch m;
  for (std::string line; std::getline(text, line);) {
    if (!std::regex_match(line, m, optionline))
      continue;
    u.longs.insert(m[2]);
    if (m[1].matched) {
      u.shorts.insert(m[1]);
      u.pairs[m[2]] = m[1];
    }
  }
  return u;
}

// The completion's word lists and the options whose argument it completes.
struct completion {
  names shorts, longs, witharguments;
};

names words(const std::string &text) {
  names out;
  std::istringstream in(text);
  for (std::string w; in >> w;)
    out.insert(w);
  return out;
}

completion readcompletion() {
  std::ifstream in(QUORVEX_TESTDATA "/../../packaging/quorvex.bash-completion");
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string script = buffer.str();
  completion c;
  std::smatch m;
  EXPECT_TRUE(std::regex_search(script, m, std::regex("local shorts='([^']*)'")));
  c.shorts = words(m[1]);
  EXPECT_TRUE(std::regex_search(script, m, std::regex("local longs='([^']*)'")));
  c.longs = words(m[1]);
  // The patterns of "case $option in": option names joined by " | ".
  size_t start = script.find("case $option in");
  size_t end = script.find("esac", start);
  EXPECT_NE(std::string::npos, start);
  std::string cases = script.substr(start, end - start);
  static const std::regex pattern("\\n\\s*(-[^)\\n*]*)\\)");
  for (std::sregex_iterator i(cases.begin(), cases.end(), pattern), e; i != e; ++i) {
    std::string alternatives = (*i)[1];
    for (char &ch : alternatives)
      if (ch == '|')
        ch = ' ';
    for (const std::string &w : words(alternatives))
      c.witharguments.insert(w);
  }
  return c;
}

TEST(optiontexts, usageandcompletionnamethetableoptions) {
  table t = readtable();
  usagelines u = readusage();
  completion c = readcompletion();
  ASSERT_FALSE(t.longs.empty());
  EXPECT_EQ(t.shorts, u.shorts) << "short options: table and usage text";
  EXPECT_EQ(t.longs, u.longs) << "long options: table and usage text";
  EXPECT_EQ(t.shorts, c.shorts) << "short options: table and completion";
  EXPECT_EQ(t.longs, c.longs) << "long options: table and completion";
  EXPECT_EQ(t.witharguments, c.witharguments)
      << "options with an argument: table and the completion of arguments";
}

// "-c, --check" in the usage text: the table gives --check the value of -c.
TEST(optiontexts, usagepairsshortandlongastheyact) {
  table t = readtable();
  for (const auto &[longname, shortname] : readusage().pairs) {
    SCOPED_TRACE(shortname + ", " + longname);
    ASSERT_TRUE(t.value.count(longname));
    EXPECT_EQ(shortname[1], t.value[longname]);
  }
}

}  // namespace
