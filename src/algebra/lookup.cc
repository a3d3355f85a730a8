// lookup.cc: resolving a unit name through plurals and prefixes, and the
// text form of a unit value.
#include "algebra/lookup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "algebra/tables.h"
#include "common/alloc.h"
#include "driver/settings.h"
#include "env/textwidth.h"

// The answers that are not a unit's own definition live here until the
// next call.
static char *answer = nullptr;
static int answersize = 0;

int lookupisshared(const char *text) {
  return answer && text == answer;
}

// Makes the shared buffer hold at least len bytes and a terminator.
static void reserveanswer(size_t len) {
  while (static_cast<size_t>(answersize) <= len)
    growbuffer(&answer, &answersize);
}

// Stores head, an optional blank, and tail in the shared buffer.  tail may
// point into the buffer itself.
static const char *setanswer(const char *head, bool blank, const char *tail) {
  bool inbuffer = answer && tail >= answer && tail < answer + answersize;
  char *tailcopy = inbuffer ? dupstr(tail, "(lookupunit)") : nullptr;
  if (tailcopy)
    tail = tailcopy;
  size_t headlen = strlen(head);
  size_t taillen = strlen(tail);
  reserveanswer(headlen + blank + taillen);
  memcpy(answer, head, headlen);
  if (blank)
    answer[headlen] = ' ';
  memcpy(answer + headlen + blank, tail, taillen + 1);
  free(tailcopy);
  return answer;
}

// Tries the singular forms of a name ending in 's': without the 's', then
// without "es", then with "ies" turned into 'y'.
static const char *singular(const char *name, int prefixok) {
  char *copy = dupstr(name, "(lookupunit)");
  size_t len = strlen(copy);
  copy[--len] = 0;
  bool found = lookupunit(copy, prefixok);
  if (!found && len > 2 && copy[len - 1] == 'e') {
    copy[--len] = 0;
    found = lookupunit(copy, prefixok);
  }
  if (!found && len > 2 && copy[len - 1] == 'i') {
    copy[len - 1] = 'y';
    found = lookupunit(copy, prefixok);
  }
  const char *result = found ? setanswer("", false, copy) : nullptr;
  free(copy);
  return result;
}

const char *lookupunit(const char *name, int prefixok) {
  if (const unitentry *entry = findunit(name))
    return entry->definition;
  size_t len = strlen(name);
  if (len > 0 && name[len - 1] == 's' && strwidth(name) > 2) {
    if (const char *result = singular(name, prefixok))
      return result;
  }
  if (!prefixok)
    return nullptr;
  const prefixentry *prefix = findprefix(name);
  if (!prefix)
    return nullptr;
  const char *rest = name + prefix->length;
  if (*rest && !lookupunit(rest, 0))
    return nullptr;
  return setanswer(prefix->definition, true, rest);
}

namespace {

// A heap text that grows as buildunitstr appends to it.
struct unittext {
  char *text;
  size_t len;
  size_t size;

  void append(const char *piece, size_t n) {
    if (len + n + 1 > size) {
      while (len + n + 1 > size)
        size *= 2;
      char *grown = static_cast<char *>(realloc(text, size));
      if (!grown)
        allocationfailure("(buildunitstr)");
      text = grown;
    }
    memcpy(text + len, piece, n);
    len += n;
    text[len] = 0;
  }

  void append(const char *piece) { append(piece, strlen(piece)); }

  // Each run of equal adjacent names once, with "^" and the run length
  // when it is longer than 1; NULLNAME prints nothing and ends a run.
  void appendproduct(char *const *product, const char *before) {
    bool first = true;
    for (int i = 0; product[i];) {
      if (product[i] == NULLNAME) {
        i++;
        continue;
      }
      int run = 1;
      while (product[i + run] && product[i + run] != NULLNAME &&
             !strcmp(product[i + run], product[i]))
        run++;
      if (first && before)
        append(before);
      first = false;
      append(" ");
      append(product[i]);
      if (run > 1) {
        char count[16];
        snprintf(count, sizeof count, "^%d", run);
        append(count);
      }
      i += run;
    }
  }
};

}  // namespace

char *buildunitstr(const unitvalue *u) {
  unittext out{static_cast<char *>(mustalloc(256, "(buildunitstr)")), 0, 256};
  out.text[0] = 0;
  int n = snprintf(nullptr, 0, settings.format, u->factor);
  if (n > 0) {
    char *number = static_cast<char *>(mustalloc(n + 1, "(buildunitstr)"));
    snprintf(number, n + 1, settings.format, u->factor);
    out.append(number, n);
    free(number);
  }
  out.appendproduct(u->numerator, nullptr);
  out.appendproduct(u->denominator, " /");
  return out.text;
}
