// contents_test.cc: the table of contents at the top of the units data file
// lists its numbered sections, in order, with the titles of their banners.
#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const char DATAFILE[] = QUORVEX_TESTDATA "/../../data/definitions.units";

// "10b. Kitchen measures", as the contents and the banners write it.
std::string entry(const std::smatch &m) { return m[1].str() + ". " + m[2].str(); }

// The contents: the numbered lines after "#  Contents", up to the first line
// that is only "#".
std::vector<std::string> readcontents(std::ifstream &in) {
  static const std::regex item("^#\\s+(\\d+[a-z]?)\\. (.*\\S)\\s*$");
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line) && line.rfind("#  Contents", 0) != 0) {
  }
  std::smatch m;
  while (std::getline(in, line) && line != "#")
    if (std::regex_match(line, m, item))
      out.push_back(entry(m));
  return out;
}

// The section banners: a rule of '#' and then "#  N. Title", where a source
// may follow the title after a run of spaces.  Unnumbered banners head
// parts of a section.
std::vector<std::string> readbanners(std::ifstream &in) {
  static const std::regex rule("^#{20,}$");
  static const std::regex banner("^#  (\\d+[a-z]?)\\. (.*?\\S)(?: {2,}\\S.*)?\\s*$");
  std::vector<std::string> out;
  std::string line;
  bool afterrule = false;
  std::smatch m;
  while (std::getline(in, line)) {
    if (afterrule && std::regex_match(line, m, banner))
      out.push_back(entry(m));
    afterrule = std::regex_match(line, rule);
  }
  return out;
}

TEST(datafile, contentslistthesectionbanners) {
  std::ifstream in(DATAFILE);
  ASSERT_TRUE(in) << DATAFILE;
  std::vector<std::string> contents = readcontents(in);
  std::vector<std::string> banners = readbanners(in);
  ASSERT_FALSE(banners.empty());
  // The first difference; the lists are too long for gtest to show whole.
  for (size_t i = 0; i < std::max(contents.size(), banners.size()); i++) {
    std::string listed = i < contents.size() ? contents[i] : "(no more entries)";
    std::string found = i < banners.size() ? banners[i] : "(no more banners)";
    EXPECT_EQ(listed, found) << "entry " << i + 1 << " of the contents, and banner " << i + 1;
    if (listed != found)
      break;
  }
}

}  // namespace
