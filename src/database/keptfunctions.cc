// keptfunctions.cc: function and table lines kept while an image hands its
// definitions over, and made one name at a time when that name is first
// looked up, as if every line had been defined in reading order.
#include "database/functions.h"

#include <bitset>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "algebra/database.h"
#include "algebra/tables.h"

namespace {

const size_t NONE = SIZE_MAX;

// The texts live in one buffer, by offset: the first word (the name is its
// first namelength bytes), the rest of the line, and the source name of a
// copy definition.
struct keptline {
  char kind;  // 'f' a function or copy, 't' a table
  size_t word, body, source;
  size_t namelength, sourcelength;  // sourcelength 0: not a copy
  int line;
  const char *file;
  int redefine;
  unsigned long order;
  bool made;
  size_t nextsame;  // the next line of the same name
  size_t nextcopy;  // the next copy of the same source
};

std::string_view nameof(const std::string &bytes, const keptline &kept) {
  return std::string_view(bytes).substr(kept.word, kept.namelength);
}

std::string_view sourceof(const std::string &bytes, const keptline &kept) {
  return std::string_view(bytes).substr(kept.source, kept.sourcelength);
}

size_t hashof(std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text)
    h = (h ^ c) * 1099511628211ull;
  return static_cast<size_t>(h);
}

// The first line of each name, or of each copy source, by open addressing
// (a power of two of slots, at most half full); each first line holds
// where its chain ends.
// The lines refer to the texts of bytes by offset.
struct firstlines {
  std::string_view (*keyof)(const std::string &, const keptline &);
  size_t keptline::*next;
  const std::string &bytes;
  std::vector<keptline> &keptlines;
  std::vector<size_t> slots;  // line index, or NONE
  std::vector<size_t> lasts;  // for each slot, the last line of its chain
  size_t used = 0;

  std::string_view keyat(size_t line) const { return keyof(bytes, keptlines[line]); }

  size_t find(std::string_view key) const {
    if (slots.empty())
      return NONE;
    size_t mask = slots.size() - 1;
    for (size_t i = hashof(key) & mask; slots[i] != NONE; i = (i + 1) & mask)
      if (keyat(slots[i]) == key)
        return i;
    return NONE;
  }

  void place(size_t line, size_t last) {
    size_t mask = slots.size() - 1;
    size_t i = hashof(keyat(line)) & mask;
    while (slots[i] != NONE)
      i = (i + 1) & mask;
    slots[i] = line;
    lasts[i] = last;
  }

  void add(size_t line) {
    size_t slot = find(keyat(line));
    if (slot != NONE) {
      keptlines[lasts[slot]].*next = line;
      lasts[slot] = line;
      return;
    }
    if (2 * (used + 1) > slots.size()) {
      std::vector<size_t> oldslots(slots.empty() ? 256 : 2 * slots.size(), NONE);
      std::vector<size_t> oldlasts(oldslots.size(), NONE);
      oldslots.swap(slots);
      oldlasts.swap(lasts);
      for (size_t i = 0; i < oldslots.size(); i++)
        if (oldslots[i] != NONE)
          place(oldslots[i], oldlasts[i]);
    }
    place(line, line);
    used++;
  }

  size_t first(std::string_view key) const {
    size_t slot = find(key);
    return slot == NONE ? NONE : slots[slot];
  }

  void clear() {
    slots.clear();
    lasts.clear();
    used = 0;
  }
};

}  // namespace

// The lines one database keeps, its texts, and the lines of each name and
// each copy source.
struct keptfunctions {
  std::string keptbytes;
  std::vector<keptline> keptlines;
  firstlines keptnames{nameof, &keptline::nextsame, keptbytes, keptlines, {}, {}, 0};
  firstlines keptcopies{sourceof, &keptline::nextcopy, keptbytes, keptlines, {}, {}, 0};

  // A cheap first test for the names of identifiers that are no function:
  // one bit for each first byte and length.
  std::bitset<128 * 32> keptfilter;

  // While a kept line is made: its order.  A copy definition sees what its
  // source held at that line, so only earlier lines of the source are made.
  unsigned long makinglimit = ULONG_MAX;
  unsigned long makingorder = 0;
};

namespace {

void freekept(keptfunctions *k) {
  delete k;
}

size_t filterbit(std::string_view name) {
  size_t first = name.empty() ? 0 : static_cast<unsigned char>(name[0]) & 127;
  return first * 32 + (name.size() < 31 ? name.size() : 31);
}

void makeline(database &db, size_t i) {
  keptfunctions &k = *db.kept;
  std::vector<keptline> &keptlines = k.keptlines;
  keptline &kept = keptlines[i];
  if (kept.made)
    return;
  kept.made = true;
  // What a reading in order would have done before this line, as far as
  // it matters here: the earlier lines of this name, and the copies of it
  // read before this line, which take what it holds now.
  for (size_t j = k.keptnames.first(nameof(k.keptbytes, kept)); j != NONE && keptlines[j].order < kept.order;
       j = keptlines[j].nextsame)
    makeline(db, j);
  for (size_t j = k.keptcopies.first(nameof(k.keptbytes, kept)); j != NONE && keptlines[j].order < kept.order;
       j = keptlines[j].nextcopy)
    makeline(db, j);
  unsigned long oldlimit = k.makinglimit, oldorder = k.makingorder;
  k.makinglimit = k.makingorder = kept.order;
  int ignored = 0;
  char *word = &k.keptbytes[kept.word];
  char *body = &k.keptbytes[kept.body];
  if (kept.kind == 't')
    newtable(db, word, body, &ignored, kept.line, kept.file, nullptr, kept.redefine);
  else
    newfunction(db, word, body, &ignored, kept.line, kept.file, nullptr, kept.redefine);
  k.makinglimit = oldlimit;
  k.makingorder = oldorder;
}

void makename(database &db, std::string_view name) {
  keptfunctions &k = *db.kept;
  if (!k.keptfilter[filterbit(name)])
    return;
  for (size_t i = k.keptnames.first(name); i != NONE; i = k.keptlines[i].nextsame) {
    if (k.keptlines[i].order >= k.makinglimit)
      break;
    makeline(db, i);
  }
}

void makeall(database &db) {
  for (size_t i = 0; i < db.kept->keptlines.size(); i++)
    makeline(db, i);
  freekept(db.kept);
  db.kept = nullptr;
}

size_t keeptext(keptfunctions &k, std::string_view text) {
  size_t at = k.keptbytes.size();
  k.keptbytes.append(text);
  k.keptbytes += '\0';
  return at;
}

// The source of a copy definition ("NAME() OTHER", where the parameter
// list may go on into the text), or "" for any other line.
std::string_view copysource(const char *word, const char *body) {
  const char *open = strchr(word, '(');
  if (!open)
    return "";
  const char *rest;
  if (const char *close = strchr(open, ')')) {
    if (strspn(open + 1, " ") != static_cast<size_t>(close - open - 1))
      return "";
    rest = body;
  } else {
    const char *after = strchr(body, ')');
    if (!after || open[1 + strspn(open + 1, " ")] ||
        strspn(body, " ") != static_cast<size_t>(after - body))
      return "";
    rest = after + 1;
  }
  std::string_view other(rest + strspn(rest, " "));
  while (!other.empty() && other.back() == ' ')
    other.remove_suffix(1);
  if (other.size() >= 3 && other.substr(other.size() - 2) == "()")
    other.remove_suffix(2);
  return other;
}

}  // namespace

bool keepfunctionline(database &db, char kind, const char *word, const char *body, int line,
                      const char *file, FILE *errfile, int redefine) {
  if (errfile || !handingoverfunctions(db))
    return false;
  if (!db.kept) {
    db.kept = new keptfunctions;
    db.kept->keptlines.reserve(256);
    db.freekept = freekept;
  }
  keptfunctions &k = *db.kept;
  size_t at = k.keptlines.size();
  keptline kept{kind, keeptext(k, word), keeptext(k, body), 0,
                strcspn(word, kind == 't' ? "[" : "("), 0, line, file, redefine,
                nextfunctionorder(db), false, NONE, NONE};
  if (kind == 'f') {
    std::string_view source = copysource(word, body);
    kept.source = keeptext(k, source);
    kept.sourcelength = source.size();
  }
  k.keptlines.push_back(kept);
  k.keptfilter[filterbit(nameof(k.keptbytes, k.keptlines[at]))] = true;
  k.keptnames.add(at);
  if (k.keptlines[at].sourcelength)
    k.keptcopies.add(at);
  setfunctiondefiner(db, makename, makeall);
  return true;
}

unsigned long keptfunctionorder(const database &db) {
  return db.kept ? db.kept->makingorder : 0;
}
