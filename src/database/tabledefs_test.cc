// tabledefs_test.cc: table definition lines.
#include "database/functions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "algebra/tables.h"
#include "algebra/unitvalue.h"
#include "common/alloc.h"
#include "database/reader.h"
#include "support/testsupport.h"
#include "algebra/database.h"

namespace {

// Feeds single table definition lines to newtable and checks what the database then holds and the
// exact text of the messages. The helper table() makes the call and captures the messages, and
// pointsof() reads the points back through findfunction, so both halves work on the shared
// testdatabase(). The calls inside the redefinition test build on one another, because each later
// line replaces or fails to replace the entry left by the earlier ones.
const char FILENAME[] = "tb.units";

struct outcome {
  int code;
  std::string message;
};

// Defines a table from private copies of the texts and captures the messages.
outcome table(const char *word, const char *definition, int line = 7,
              int redefine = 0, int *count = nullptr) {
  // newtable writes into its arguments: it puts a zero over '[' and ']' and may cut the definition
  // where a message quotes it. String literals therefore cannot be passed directly.
  std::string wordcopy(word), definitioncopy(definition);
  char *text = nullptr;
  size_t size = 0;
  // The stream's buffer and size can be relied on only after a flush or close, so fclose must come
  // before result is built. The buffer belongs to the caller and is freed here.
  FILE *err = open_memstream(&text, &size);
  int unused = 0;
  int code = newtable(testdatabase(), &wordcopy[0], &definitioncopy[0], count ? count : &unused,
                      line, FILENAME, err, redefine);
  fclose(err);
  outcome result{code, std::string(text, size)};
  free(text);
  return result;
}

std::vector<std::pair<double, double>> pointsof(const char *name) {
  std::vector<std::pair<double, double>> points;
  funcentry *entry = findfunction(testdatabase(), name);
  // An unknown name gives an empty list. A stored table cannot be mistaken for it, as readpoints
  // refuses a definition without points.
  if (entry)
    for (int i = 0; i < entry->npoints(); i++)
      points.emplace_back(entry->points[i].x, entry->points[i].y);
  return points;
}

class tabledefs : public definitionfixture {};

TEST_F(tabledefs, storespoints) {
  // After a y value any run of blanks and commas is skipped, so " ,, " is one separator. Both
  // spellings must give the same three points.
  static const struct {
    const char *word, *definition;
  } cases[] = {
      {"qtcomma[in]", "1 0.5, 2 0.25 ,, 3.5   0.125"},
      {"qtspace[in]", "1 0.5 2 0.25 3.5 0.125"},
  };
  const std::vector<std::pair<double, double>> expected = {
      {1, 0.5}, {2, 0.25}, {3.5, 0.125}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    int count = 0;
    outcome r = table(c.word, c.definition, 12, 0, &count);
    ASSERT_EQ(0, r.code);
    EXPECT_EQ("", r.message);
    EXPECT_EQ(1, count);
    // Both names are seven letters long, so this cuts off "[in]"; a new case needs a name of that
    // length.
    std::string name(c.word, 7);
    EXPECT_EQ(expected, pointsof(name.c_str()));
    funcentry *entry = findfunction(testdatabase(), name.c_str());
    EXPECT_STREQ("in", entry->tableunits);
    EXPECT_EQ(0, entry->noerror);
    EXPECT_EQ(12, entry->line);
    EXPECT_STREQ(FILENAME, entry->file);
    EXPECT_EQ(nullptr, entry->forward.definition);
  }
}

TEST_F(tabledefs, sizesandoptions) {
  // Empty brackets are accepted and stored as an empty units text, and a single pair is enough for
  // a table.
  ASSERT_EQ(0, table("qtsingle[]", "5 6").code);
  EXPECT_EQ((std::vector<std::pair<double, double>>{{5, 6}}),
            pointsof("qtsingle"));
  EXPECT_STREQ("", findfunction(testdatabase(), "qtsingle")->tableunits);

  // Past the first 20 points, and past a second step of storage.
  std::string many;
  std::vector<std::pair<double, double>> expected;
  // Storage starts at 20 points, and more is asked for at the 21st and the 41st, so 45 points
  // cross both steps. The blank after the last pair also shows that trailing space is harmless.
  for (int i = 0; i < 45; i++) {
    many += std::to_string(i) + " " + std::to_string(i * i) + " ";
    expected.emplace_back(i, i * i);
  }
  ASSERT_EQ(0, table("qtmany[m^2]", many.c_str()).code);
  EXPECT_EQ(expected, pointsof("qtmany"));

  // The option is matched with one blank after it; trimspaces takes care of the other two.
  ASSERT_EQ(0, table("qtquiet[s]", "noerror   1 2 3 4").code);
  EXPECT_EQ(1, findfunction(testdatabase(), "qtquiet")->noerror);
  EXPECT_EQ(2u, pointsof("qtquiet").size());
}

TEST_F(tabledefs, refusals) {
  // An x must be followed by a blank or the end, which refuses "1,2". The quoted remainder is cut
  // to 15 characters, so the final 0 of "3,4 5 6 7 8 9 10" is lost. In "1 2x 3 4" the 2 is read as
  // y and the x is then taken for the next number.
  static const struct {
    const char *word, *definition, *message;
  } cases[] = {
      {"qtbad[in]", "1,2 3 4", "quorvex: cannot parse table definition qtbad "
                               "at '1,2 3 4' on line 7 of 'tb.units'\n"},
      {"qtbad[in]", "1 2 3,4 5 6 7 8 9 10",
       "quorvex: cannot parse table definition qtbad at '3,4 5 6 7 8 9 1' on "
       "line 7 of 'tb.units'\n"},
      {"qtbad[in]", "1 2x 3 4", "quorvex: cannot parse table definition qtbad "
                                "at 'x 3 4' on line 7 of 'tb.units'\n"},
      {"qtbad[in]", "noerror1 2", "quorvex: cannot parse table definition "
                                  "qtbad at 'noerror1 2' on line 7 of "
                                  "'tb.units'\n"},
      {"qtbad[in]", "1 2 1 3", "quorvex: points don't increase (1 to 1) in "
                               "units file 'tb.units' line 7\n"},
      {"qtbad[in]", "0.123456789 1 0.1 2",
       "quorvex: points don't increase (0.12345679 to 0.1) in units file "
       "'tb.units' line 7\n"},
      {"qtbad[in]", "1 2 3", "quorvex: missing value after 3 in units file "
                             "'tb.units' line 7\n"},
      {"qtbad[in]", "1 x", "quorvex: missing value after 1 in units file "
                           "'tb.units' line 7\n"},
      {"qtbad[in", "1 2", "quorvex: missing ']' in units file 'tb.units' line "
                          "7\n"},
      {"qtbad[in]s", "1 2", "quorvex: unexpected characters after ']' in "
                            "units file 'tb.units' line 7\n"},
      {"qtbad]x[in", "1 2", "quorvex: unexpected characters after ']' in "
                            "units file 'tb.units' line 7\n"},
      {"sqrt[in]", "1 2", "quorvex: redefinition of built-in function 'sqrt' "
                          "in file 'tb.units' on line 7 ignored.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.definition);
    outcome r = table(c.word, c.definition);
    EXPECT_EQ(ERR_FILEERRORS, r.code);
    EXPECT_EQ(c.message, r.message);
  }
  // The points are read into a local vector before claimfunction is called, so a refused line
  // leaves no half-made entry. The second name is what remains of "qtbad]x[in" once '[' is
  // overwritten.
  EXPECT_EQ(nullptr, findfunction(testdatabase(), "qtbad"));
  EXPECT_EQ(nullptr, findfunction(testdatabase(), "qtbad]x"));
}

TEST_F(tabledefs, redefinition) {
  ASSERT_EQ(0, table("qtre[m]", "1 2", 3).code);
  funcentry *entry = findfunction(testdatabase(), "qtre");
  int count = 0;
  EXPECT_EQ("", table("qtre[m]", "1 3", 8, 0, &count).message);  // check off

  testdatabase().reportredefinitions = true;
  // The silent redefinition above set the line to 8; putting 3 back shows that the message takes
  // the old line from the entry.
  entry->line = 3;
  outcome r = table("qtre[cm]", "1 4 2 5", 9, 0, &count);
  EXPECT_EQ(0, r.code);
  EXPECT_EQ("quorvex: unit 'qtre' defined on line 3 of 'tb.units' is "
            "redefined on line 9 of 'tb.units'.\n",
            r.message);
  // A redefine argument of 1 silences the message although reporting is on.
  EXPECT_EQ("", table("qtre[mm]", "1 6", 10, 1, &count).message);
  // None of the three redefinitions adds a name, so the count has not moved.
  EXPECT_EQ(0, count);
  EXPECT_EQ(entry, findfunction(testdatabase(), "qtre"));
  EXPECT_STREQ("mm", entry->tableunits);
  EXPECT_EQ((std::vector<std::pair<double, double>>{{1, 6}}),
            pointsof("qtre"));

  // A refusal keeps the table; a table replaces a function.
  EXPECT_EQ(ERR_FILEERRORS, table("qtre[m]", "2 1 1 1", 11).code);
  EXPECT_STREQ("mm", entry->tableunits);
  char word[] = "qtfunc(x)";
  char definition[] = "x ; qtfunc";
  ASSERT_EQ(0, newfunction(testdatabase(), word, definition, &count, 4, FILENAME, nullptr, 0));
  funcentry *function = findfunction(testdatabase(), "qtfunc");
  r = table("qtfunc[kg]", "1 2", 12);
  EXPECT_EQ("quorvex: unit 'qtfunc' defined on line 4 of 'tb.units' is "
            "redefined on line 12 of 'tb.units'.\n",
            r.message);
  // The function's entry is reused in place: the pointer stays valid, both formulas are gone and
  // the one point takes their place.
  EXPECT_EQ(function, findfunction(testdatabase(), "qtfunc"));
  EXPECT_EQ(nullptr, function->forward.definition);
  EXPECT_EQ(nullptr, function->inverse.definition);
  EXPECT_EQ(1, function->npoints());
}

}  // namespace
