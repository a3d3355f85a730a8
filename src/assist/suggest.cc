// suggest.cc: names near an unknown one, by a bounded edit distance over the
// unit, prefix, function and unit-list tables.
#include "assist/suggest.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "algebra/lookup.h"
#include "algebra/context.h"
#include "algebra/database.h"
#include "algebra/tables.h"

namespace {

const size_t MINLENGTH = 3;   // one edit turns a shorter name into too many others
const size_t SHORTNAME = 4;   // names up to this long allow one edit, longer ones two
const size_t FULLPREFIX = 3;  // a prefix this long is a word ("kilo"), not an abbreviation

struct nearname {
  std::string text;
  int distance;
  int casefree = 0;  // the distance with letter case ignored, which orders equal distances
};

bool endswith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The ending of the English plural of *stem: "es" after s, x, z, ch and sh;
// "ies" in place of a 'y' after a consonant (then *stem loses the 'y');
// else "s".  The lookup turns each of these back into the singular.
std::string_view pluralending(std::string_view *stem) {
  std::string_view name = *stem;
  if (endswith(name, "s") || endswith(name, "x") || endswith(name, "z") || endswith(name, "ch") ||
      endswith(name, "sh"))
    return "es";
  if (name.size() >= 2 && name.back() == 'y' && !strchr("aeiou", name[name.size() - 2])) {
    stem->remove_suffix(1);
    return "ies";
  }
  return "s";
}

// One search: the unknown name, the largest distance that counts, what has
// been found so far and the rows the distance reuses.
struct search {
  std::string_view unknown;
  int limit;
  bool plural;  // unknown ends in 's', so plural forms of units count
  std::vector<nearname> found;
  std::vector<int> rows[3];
  std::string form;

  // The optimal-string-alignment distance of unknown and text, or limit + 1
  // as soon as no alignment can stay within limit.
  int distance(std::string_view text) {
    int n = static_cast<int>(unknown.size());
    int m = static_cast<int>(text.size());
    if (abs(n - m) > limit)
      return limit + 1;
    for (auto &row : rows)
      row.assign(m + 1, 0);
    std::vector<int> *before = &rows[0];  // row i - 2
    std::vector<int> *last = &rows[1];    // row i - 1
    std::vector<int> *row = &rows[2];
    for (int j = 0; j <= m; j++)
      (*last)[j] = j;
    for (int i = 1; i <= n; i++) {
      (*row)[0] = i;
      int least = i;
      for (int j = 1; j <= m; j++) {
        int cost = unknown[i - 1] == text[j - 1] ? 0 : 1;
        int d = std::min({(*last)[j] + 1, (*row)[j - 1] + 1, (*last)[j - 1] + cost});
        if (i > 1 && j > 1 && unknown[i - 1] == text[j - 2] && unknown[i - 2] == text[j - 1])
          d = std::min(d, (*before)[j - 2] + 1);
        (*row)[j] = d;
        least = std::min(least, d);
      }
      if (least > limit)
        return limit + 1;
      std::vector<int> *spare = before;
      before = last;
      last = row;
      row = spare;
    }
    return (*last)[m];
  }

  // text, at extra edits more than its distance.
  void consider(std::string_view text, int extra = 0) {
    int d = distance(text) + extra;
    if (d <= limit && d > extra)
      found.push_back({std::string(text), d});
  }

  // The distance of prefix + unit + ending when its length can be near
  // enough, else limit + 1.
  int formdistance(std::string_view prefix, std::string_view unit, std::string_view ending) {
    int len = static_cast<int>(prefix.size() + unit.size() + ending.size());
    if (abs(len - static_cast<int>(unknown.size())) > limit)
      return limit + 1;
    form.assign(prefix);
    form.append(unit);
    form.append(ending);
    return distance(form);
  }

  // A unit name after prefix (possibly empty), at extra edits more.  When
  // unknown looks plural, the unit's English plural counts too, and the
  // nearer of the two forms is kept (the singular on a tie).
  void considerunit(std::string_view prefix, std::string_view unit, int extra) {
    int d = formdistance(prefix, unit, "");
    std::string best = form;
    if (plural && !unit.empty()) {
      std::string_view stem = unit;
      int p = formdistance(prefix, stem, pluralending(&stem));
      if (p < d) {
        d = p;
        best = form;
      }
    }
    d += extra;
    if (d <= limit && d > extra)
      found.push_back({best, d});
  }

  // Whether unknown can begin with prefix: a whole-word prefix within the
  // limit of a beginning of unknown, an abbreviation exactly.
  bool prefixcandidate(std::string_view prefix) {
    if (prefix.size() < FULLPREFIX)
      return unknown.substr(0, prefix.size()) == prefix && prefix.size() < unknown.size();
    std::string_view whole = unknown;
    for (int k = -limit; k <= limit; k++) {
      int len = static_cast<int>(prefix.size()) + k;
      if (len < 1 || len >= static_cast<int>(whole.size()))
        continue;
      unknown = whole.substr(0, len);
      bool near = distance(prefix) <= limit;
      unknown = whole;
      if (near)
        return true;
    }
    return false;
  }
};

std::string folded(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Whether the lookup accepts text as a name of any kind.
bool knownname(const evalcontext &ctx, const std::string &text) {
  return resolvename(ctx, text).found() || findfunction(ctx.db, text) || findunitlist(ctx.db, text);
}

}  // namespace

std::vector<std::string> suggestnames(const evalcontext &ctx, std::string_view unknown, int most) {
  std::vector<std::string> out;
  if (unknown.size() < MINLENGTH || most <= 0)
    return out;
  search s;
  s.unknown = unknown;
  s.limit = unknown.size() <= SHORTNAME ? 1 : 2;
  s.plural = unknown.back() == 's';
  for (const unitentry *chain : ctx.db.utab)
    for (const unitentry *u = chain; u; u = u->next)
      s.considerunit("", u->name, 0);
  const std::vector<unitentry *> &variables = ctx.variables.entries;
  for (const unitentry *u : variables)
    s.considerunit("", u->name, 0);
  for (const prefixentry *chain : ctx.db.ptab)
    for (const prefixentry *p = chain; p; p = p->next) {
      s.consider(p->name);
      if (!s.prefixcandidate(p->name))
        continue;
      // An abbreviation and a unit make many near names, so the pair
      // costs one edit more.
      int extra = static_cast<size_t>(p->length) < FULLPREFIX ? 1 : 0;
      for (const unitentry *uchain : ctx.db.utab)
        for (const unitentry *u = uchain; u; u = u->next)
          s.considerunit(p->name, u->name, extra);
      for (const unitentry *u : variables)
        s.considerunit(p->name, u->name, extra);
    }
  loadpendingfunctions(ctx.db);
  for (const funcentry *chain : ctx.db.ftab)
    for (const funcentry *f = chain; f; f = f->next)
      s.consider(f->name);
  for (const unitlistentry *l = ctx.db.firstunitlist; l; l = l->next)
    s.consider(l->name);
  // "degf" is nearer to degF than to degC, though both are one edit away.
  std::string lower = folded(unknown);
  s.unknown = lower;
  for (nearname &n : s.found)
    n.casefree = s.distance(folded(n.text));
  std::sort(s.found.begin(), s.found.end(), [](const nearname &a, const nearname &b) {
    if (a.distance != b.distance)
      return a.distance < b.distance;
    return a.casefree != b.casefree ? a.casefree < b.casefree : a.text < b.text;
  });
  for (const nearname &n : s.found) {
    if (static_cast<int>(out.size()) >= most)
      break;
    if (std::find(out.begin(), out.end(), n.text) == out.end() && knownname(ctx, n.text))
      out.push_back(n.text);
  }
  return out;
}
