// keptfunctions_test.cc: definitions handed over by an image are made one
// name at a time, with the results and the table order of a reading.
#include "database/functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algebra/database.h"
#include "algebra/tables.h"
#include "support/testsupport.h"

namespace {

struct line {
  char kind;
  const char *word;
  const char *body;
};

// In reading order, each name after a two-letter prefix.  Made at once,
// they leave the prefix's chain holding, from its head: g, d, c, a, b, h.
const line LINES[] = {
    {'f', "h(x)", "x*7"},
    {'f', "b(x)", "x+1"},
    {'f', "a(x)", "x*2"},
    {'f', "c()", "@b"},     // a copy of b as it is here
    {'f', "h()", "@b"},     // h redefined as the same copy
    {'f', "b(x)", "x+3"},   // redefined in its place
    {'t', "d[m]", "0 0 1 1"},
    {'f', "e(x)", ""},      // refused: no definition
    {'f', "f()", "@g"},     // refused: g is not defined yet
    {'f', "g(x)", "x"},
};

const char *handingprefix = nullptr;
int handovers = 0;

std::string named(const char *prefix, const char *text) {
  std::string out;
  if (*text != '@' && *text)
    out = prefix;
  for (; *text; text++)
    if (*text == '@')
      out += prefix;
    else
      out += *text;
  return out;
}

// Hands the lines over as an image does: silently, one by one.
void handover(database &) {
  handovers++;
  for (const line &l : LINES) {
    std::string word = named(handingprefix, l.word);
    std::string body = l.body[0] == '@' ? named(handingprefix, l.body) : l.body;
    if (l.kind == 't')
      newtable(testdatabase(), &word[0], &body[0], nullptr, 3, "kept.units", nullptr, 0);
    else
      newfunction(testdatabase(), &word[0], &body[0], nullptr, 3, "kept.units", nullptr, 0);
  }
}

// The names of prefix's entries in their chain, without the prefix.
std::vector<std::string> chainof(const char *prefix) {
  std::vector<std::string> names;
  for (const funcentry *entry = testdatabase().ftab[static_cast<unsigned char>(prefix[0])]; entry;
       entry = entry->next)
    if (std::string(entry->name).compare(0, 2, prefix) == 0)
      names.push_back(entry->name + 2);
  return names;
}

const funcentry *find(const char *prefix, const char *name) {
  return findfunction(testdatabase(), std::string(prefix) + name);
}

void starthandover(const char *prefix, std::vector<std::string> &names,
                   std::vector<const char *> &sorted) {
  handingprefix = prefix;
  handovers = 0;
  for (const char *n : {"a", "b", "c", "d", "e", "f", "g", "h"})
    names.push_back(std::string(prefix) + n);
  for (const std::string &n : names)
    sorted.push_back(n.c_str());
  setpendingfunctions(testdatabase(), sorted.data(), sorted.size(), handover);
}

void expectall(const char *prefix) {
  const funcentry *redefined = find(prefix, "b");
  ASSERT_NE(nullptr, redefined);
  EXPECT_STREQ("x+3", redefined->forward.definition);
  const funcentry *table = find(prefix, "d");
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(2, table->npoints());
  EXPECT_EQ(nullptr, find(prefix, "e"));
  EXPECT_EQ(nullptr, find(prefix, "f"));
  // A walk of the table makes the rest, each in its reading place.
  loadpendingfunctions(testdatabase());
  EXPECT_EQ(1, handovers);
  EXPECT_EQ((std::vector<std::string>{"g", "d", "c", "a", "b", "h"}), chainof(prefix));
  for (const char *name : {"c", "h"}) {
    const funcentry *copy = find(prefix, name);
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("x+1", copy->forward.definition) << name;
  }
}

class keptfunctions : public definitionfixture {};

TEST_F(keptfunctions, copylookedupfirst) {
  std::vector<std::string> names;
  std::vector<const char *> sorted;
  starthandover("Jl", names, sorted);
  const funcentry *copy = find("Jl", "c");
  EXPECT_EQ(1, handovers);
  ASSERT_NE(nullptr, copy);
  EXPECT_STREQ("x+1", copy->forward.definition);
  // Only what that needed has been made so far.
  EXPECT_EQ((std::vector<std::string>{"c", "b"}), chainof("Jl"));
  expectall("Jl");
}

TEST_F(keptfunctions, sourcelookedupfirst) {
  // Making the second b first makes the copy read before it.
  std::vector<std::string> names;
  std::vector<const char *> sorted;
  starthandover("Jm", names, sorted);
  const funcentry *source = find("Jm", "b");
  ASSERT_NE(nullptr, source);
  EXPECT_STREQ("x+3", source->forward.definition);
  expectall("Jm");
}

}  // namespace
