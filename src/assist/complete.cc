// complete.cc: completion candidates for a partly typed word, found by
// walking the name tables.
#include "assist/complete.h"

#include <algorithm>
#include <cstring>

#include "algebra/lookup.h"
#include "algebra/context.h"
#include "algebra/database.h"
#include "algebra/tables.h"
#include "core/vocabulary.h"

const char *const completionbreaks = " \t+-*/|^()~;,=";

namespace {

// A prefix this long or longer is a whole word ("kilo", "micro"), not an
// abbreviation: completing after "k" or "m" would turn almost every word
// into a prefixed one.
const size_t FULLPREFIX = 3;

bool isbreak(char c) {
  return c && strchr(completionbreaks, c);
}

bool startswith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

void addmatching(std::vector<std::string> &out, const char *name, std::string_view word) {
  if (startswith(name, word))
    out.emplace_back(name);
}

// The longest whole-word prefix that word begins with and goes beyond, or
// null.
const prefixentry *wordprefix(const evalcontext &ctx, std::string_view word) {
  const prefixentry *best = nullptr;
  for (const prefixentry *chain : ctx.db.ptab)
    for (const prefixentry *p = chain; p; p = p->next) {
      size_t len = static_cast<size_t>(p->length);
      if (len >= FULLPREFIX && len < word.size() && startswith(word, p->name) &&
          (!best || p->length > best->length))
        best = p;
    }
  return best;
}

// The units that people put a whole-word prefix before in everyday use,
// by one spelling each: their prefixed names are offered beside the plain
// names, every other prefixed name only when nothing else matches.
const char *const EVERYDAYPREFIXED[] = {
    "meter", "gram",   "second", "liter", "watt",   "joule",  "hertz",        "volt",
    "ampere", "ohm",   "newton", "pascal", "byte",  "bit",    "electronvolt", "calorie",
    "tonne",  "farad", "henry",  "tesla",  "weber", "siemens", "coulomb",     "parsec",
};

bool everydayprefixed(const char *unit) {
  for (const char *name : EVERYDAYPREFIXED)
    if (!strcmp(name, unit))
      return true;
  return false;
}

// The candidates for word, by rank: plain names of units, functions, tables
// and unit lists; the prefixed everyday units; and the rest, which are the
// names of prefixes and every other prefixed unit name.
struct ranked {
  std::vector<std::string> plain;
  std::vector<std::string> everyday;
  std::vector<std::string> rest;
};

void addnames(const evalcontext &ctx, ranked &out, std::string_view word) {
  for (const unitentry *chain : ctx.db.utab)
    for (const unitentry *u = chain; u; u = u->next)
      addmatching(out.plain, u->name, word);
  for (const unitentry *u : ctx.variables.entries)
    addmatching(out.plain, u->name, word);
  for (const prefixentry *chain : ctx.db.ptab)
    for (const prefixentry *p = chain; p; p = p->next)
      addmatching(out.rest, p->name, word);
  loadpendingfunctions(ctx.db);
  for (const funcentry *chain : ctx.db.ftab)
    for (const funcentry *f = chain; f; f = f->next)
      addmatching(out.plain, f->name, word);
  for (const unitlistentry *l = ctx.db.firstunitlist; l; l = l->next)
    addmatching(out.plain, l->name, word);
  const prefixentry *prefix = wordprefix(ctx, word);
  if (!prefix)
    return;
  std::string_view rest = word.substr(prefix->length);
  auto prefixed = [&](const unitentry *u) {
    if (!startswith(u->name, rest))
      return;
    // Keep only what the lookup accepts: a longer prefix or the plural
    // rules could read the joined name differently.
    std::string joined = std::string(prefix->name) + u->name;
    if (resolvename(ctx, joined).found())
      (everydayprefixed(u->name) ? out.everyday : out.rest).push_back(std::move(joined));
  };
  for (const unitentry *chain : ctx.db.utab)
    for (const unitentry *u = chain; u; u = u->next)
      prefixed(u);
  for (const unitentry *u : ctx.variables.entries)
    prefixed(u);
}

bool isascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  return true;
}

// The best rank that holds a candidate: the plain names with the everyday
// prefixed ones, else the rest.  For a word typed in ASCII, names with
// other characters are left out while any other is found: they are seldom
// meant, and the editor's columns count their bytes.
std::vector<std::string> best(ranked &found, std::string_view word) {
  std::vector<std::string> out = found.plain;
  out.insert(out.end(), found.everyday.begin(), found.everyday.end());
  if (out.empty())
    out = found.rest;
  if (isascii(word)) {
    std::vector<std::string> ascii;
    for (const std::string &name : out)
      if (isascii(name))
        ascii.push_back(name);
    if (!ascii.empty())
      out = ascii;
  }
  return out;
}

}  // namespace

size_t completionstart(std::string_view line, size_t point) {
  size_t start = std::min(point, line.size());
  while (start > 0 && !isbreak(line[start - 1]))
    start--;
  return start;
}

std::vector<std::string> completions(const evalcontext &ctx, std::string_view line, size_t point) {
  point = std::min(point, line.size());
  size_t start = completionstart(line, point);
  std::string_view word = line.substr(start, point - start);
  std::string_view before = line.substr(0, start);
  std::vector<std::string> out;
  ranked found;
  size_t first = before.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    if (!word.empty())
      for (size_t i = 0; i < commandwordcount; i++)
        addmatching(found.plain, commandwords[i], word);
  } else {
    std::string_view command = before.substr(first);
    if (command.size() > 3 && startswith(command, "set") && isbreak(command[3])) {
      if (command.find_first_not_of(" \t", 3) == std::string_view::npos)
        for (const settingword &setting : settingwords)
          addmatching(out, setting.name, word);
      std::sort(out.begin(), out.end());
      return out;
    }
  }
  if (!word.empty() && !strchr("0123456789.", word[0]))
    addnames(ctx, found, word);
  out = best(found, word);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string completionstem(const std::vector<std::string> &candidates, std::string_view word) {
  if (candidates.empty())
    return std::string(word);
  size_t common = candidates[0].size();
  const std::string *shortest = &candidates[0];
  for (const std::string &c : candidates) {
    size_t i = 0;
    while (i < common && i < c.size() && c[i] == candidates[0][i])
      i++;
    common = i;
    if (c.size() < shortest->size())
      shortest = &c;
  }
  size_t begun = 0;
  for (const std::string &c : candidates)
    begun += startswith(c, *shortest) ? 1 : 0;
  if (2 * begun > candidates.size())
    return *shortest;
  return common > word.size() ? candidates[0].substr(0, common) : std::string(word);
}
