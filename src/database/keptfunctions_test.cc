// keptfunctions_test.cc: definitions handed over by an image are made one
// name at a time, with the results and the table order of a reading.
#include "database/functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algebra/tables.h"
#include "support/testsupport.h"

namespace {

struct line {
  char kind;
  const char *word;
  const char *body;
};

// In reading order.  Made at once, they leave the chain of 'J' holding,
// from its head: Jlg, Jld, Jlc, Jla, Jlb.
const line LINES[] = {
    {'f', "Jlb(x)", "x+1"},
    {'f', "Jla(x)", "x*2"},
    {'f', "Jlc()", "Jlb"},     // a copy of Jlb as it is here
    {'f', "Jlb(x)", "x+3"},    // redefined in its place
    {'t', "Jld[m]", "0 0 1 1"},
    {'f', "Jle(x)", ""},       // refused: no definition
    {'f', "Jlf()", "Jlg"},     // refused: Jlg is not defined yet
    {'f', "Jlg(x)", "x"},
};

int handovers = 0;

void handover() {
  handovers++;
  for (const line &l : LINES) {
    std::string word(l.word), body(l.body);
    if (l.kind == 't')
      newtable(&word[0], &body[0], nullptr, 3, "kept.units", nullptr, 0);
    else
      newfunction(&word[0], &body[0], nullptr, 3, "kept.units", nullptr, 0);
  }
}

std::vector<std::string> chainofJl() {
  std::vector<std::string> names;
  for (const funcentry *entry = ftab['J']; entry; entry = entry->next)
    if (std::string(entry->name).compare(0, 2, "Jl") == 0)
      names.push_back(entry->name);
  return names;
}

class keptfunctions : public definitionfixture {};

TEST_F(keptfunctions, madebynameinreadingorder) {
  static const char *const names[] = {"Jla", "Jlb", "Jlc", "Jld", "Jle", "Jlf", "Jlg"};
  setpendingfunctions(names, sizeof names / sizeof *names, handover);

  // The copy is looked up first: it still sees the first Jlb.
  const funcentry *copy = findfunction("Jlc");
  EXPECT_EQ(1, handovers);
  ASSERT_NE(nullptr, copy);
  EXPECT_STREQ("x+1", copy->forward.definition);
  // Only what that needed has been made so far.
  EXPECT_EQ((std::vector<std::string>{"Jlc", "Jlb"}), chainofJl());

  const funcentry *redefined = findfunction("Jlb");
  ASSERT_NE(nullptr, redefined);
  EXPECT_STREQ("x+3", redefined->forward.definition);
  const funcentry *table = findfunction("Jld");
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(2, table->npoints());
  EXPECT_EQ(nullptr, findfunction("Jle"));
  EXPECT_EQ(nullptr, findfunction("Jlf"));

  // A walk of the table makes the rest, each in its reading place.
  loadpendingfunctions();
  EXPECT_EQ(1, handovers);
  EXPECT_EQ((std::vector<std::string>{"Jlg", "Jld", "Jlc", "Jla", "Jlb"}), chainofJl());
  const funcentry *last = findfunction("Jlg");
  ASSERT_NE(nullptr, last);
  EXPECT_STREQ("x", last->forward.definition);
}

}  // namespace
