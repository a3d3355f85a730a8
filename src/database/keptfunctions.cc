// keptfunctions.cc: function and table lines kept while an image hands its
// definitions over, and made one name at a time when that name is first
// looked up, as if every line had been defined in reading order.
#include "database/functions.h"

#include <bitset>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "algebra/tables.h"

namespace {

struct keptline {
  char kind;  // 'f' a function or copy, 't' a table
  std::string name;
  std::string word;
  std::string body;
  int line;
  const char *file;
  int redefine;
  unsigned long order;
  bool made;
};

std::vector<keptline> keptlines;
// The kept lines of each name, in reading order.
std::unordered_map<std::string, std::vector<size_t>> keptnames;
// The kept copy definitions of each source name, in reading order.
std::unordered_map<std::string, std::vector<size_t>> keptcopies;
// A cheap first test for the names of identifiers that are no function:
// one bit for each first byte and length.
std::bitset<128 * 32> keptfilter;

// While a kept line is made: its order.  A copy definition sees what its
// source held at that line, so only earlier lines of the source are made.
unsigned long makinglimit = ULONG_MAX;
unsigned long makingorder = 0;

size_t filterbit(std::string_view name) {
  size_t first = name.empty() ? 0 : static_cast<unsigned char>(name[0]) & 127;
  return first * 32 + (name.size() < 31 ? name.size() : 31);
}

void makeline(size_t i) {
  keptline &kept = keptlines[i];
  if (kept.made)
    return;
  kept.made = true;
  // Copies of this name read before this line take what it holds now.
  auto copies = keptcopies.find(kept.name);
  if (copies != keptcopies.end())
    for (size_t j : copies->second) {
      if (keptlines[j].order >= kept.order)
        break;
      makeline(j);
    }
  unsigned long oldlimit = makinglimit, oldorder = makingorder;
  makinglimit = makingorder = kept.order;
  int ignored = 0;
  if (kept.kind == 't')
    newtable(&kept.word[0], &kept.body[0], &ignored, kept.line, kept.file, nullptr,
             kept.redefine);
  else
    newfunction(&kept.word[0], &kept.body[0], &ignored, kept.line, kept.file, nullptr,
                kept.redefine);
  makinglimit = oldlimit;
  makingorder = oldorder;
}

void makename(std::string_view name) {
  if (!keptfilter[filterbit(name)])
    return;
  auto found = keptnames.find(std::string(name));
  if (found == keptnames.end())
    return;
  for (size_t i : found->second) {
    if (keptlines[i].order >= makinglimit)
      break;
    makeline(i);
  }
}

void makeall() {
  for (size_t i = 0; i < keptlines.size(); i++)
    makeline(i);
  keptlines.clear();
  keptnames.clear();
  keptcopies.clear();
  keptfilter.reset();
}

// The source of a copy definition ("NAME() OTHER", where the parameter
// list may go on into the text), or "" for any other line.
std::string copysource(const char *word, const char *body) {
  const char *open = strchr(word, '(');
  if (!open)
    return "";
  std::string list;
  const char *rest;
  if (const char *close = strchr(open, ')')) {
    list.assign(open + 1, close);
    rest = body;
  } else {
    const char *after = strchr(body, ')');
    if (!after)
      return "";
    list.assign(open + 1);
    list.append(body, after);
    rest = after + 1;
  }
  if (list.find_first_not_of(' ') != std::string::npos)
    return "";
  std::string other(rest + strspn(rest, " "));
  other.erase(other.find_last_not_of(' ') + 1);
  if (other.size() >= 3 && other.compare(other.size() - 2, 2, "()") == 0)
    other.resize(other.size() - 2);
  return other;
}

}  // namespace

bool keepfunctionline(char kind, const char *word, const char *body, int line,
                      const char *file, FILE *errfile, int redefine) {
  if (errfile || !handingoverfunctions())
    return false;
  std::string name(word, strcspn(word, kind == 't' ? "[" : "("));
  keptfilter[filterbit(name)] = true;
  keptnames[name].push_back(keptlines.size());
  if (kind == 'f') {
    std::string source = copysource(word, body);
    if (!source.empty())
      keptcopies[source].push_back(keptlines.size());
  }
  keptlines.push_back(
      keptline{kind, name, word, body, line, file, redefine, nextfunctionorder(), false});
  setfunctiondefiner(makename, makeall);
  return true;
}

unsigned long keptfunctionorder() {
  return makingorder;
}
