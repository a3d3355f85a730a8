// display.cc: the conversion display, the conformability error and the
// definition display.
#include "output/display.h"

#include <cstdlib>
#include <cstring>

#include "algebra/lookup.h"
#include "algebra/reduce.h"
#include "common/alloc.h"
#include "core/settings.h"
#include "output/numformat.h"
#include "output/tee.h"

const char *definitionprefix = "        Definition: ";
const char *const numberchars = "0123456789.,";

int beginswithnumber(const char *text) {
  return text[0] && strchr(numberchars, text[0]);
}

static bool hassign(const char *text) {
  return strchr(text, '+') || strchr(text, '-');
}

void printunitvalue(const unitvalue *u) {
  teeputs(buildunitstr(u, settings.number.format).c_str());
}

void printfactorunit(double number, const char *unittext) {
  int notinteger;
  bool one = round_to_displayed(1, number, &notinteger);
  bool integer = !notinteger;
  bool numberfirst = beginswithnumber(unittext);
  if (!(one && numberfirst))
    teenumber(number);
  if (hassign(unittext)) {
    teeprintf(" (%s)", unittext);
    return;
  }
  if (!settings.display.showfactor && !strncmp(unittext, "1|", 2)) {
    // A fraction such as 1|3 cup: 3 of them read as 3|3 cup.
    char *intend;
    char *realend;
    strtol(unittext + 2, &intend, 10);
    strtod(unittext + 2, &realend);
    if (intend == realend) {
      if (one) {
        teeputs(unittext);
        return;
      }
      if (integer) {
        teeputs(unittext + 1);
        return;
      }
    }
  }
  if (one && numberfirst)
    teeputs(unittext);
  else
    teeprintf(numberfirst ? " * %s" : " %s", unittext);
}

int printconversion(const char *havetext, const unitvalue *have,
                    const char *wanttext, const unitvalue *want) {
  const char *pre = "";
  const char *post = "";
  double havefactor = have->factor;
  if (!conformable(have, want)) {
    // The reciprocal of have: the products change places.
    unitvalue reciprocal;
    memcpy(reciprocal.numerator, have->denominator, sizeof reciprocal.numerator);
    memcpy(reciprocal.denominator, have->numerator, sizeof reciprocal.denominator);
    if (settings.display.strict || !conformable(&reciprocal, want)) {
      printnonconformable(havetext, have, wanttext, want);
      return -1;
    }
    if (settings.display.verbose > 0)
      teeputchar('\t');
    teeputs("reciprocal conversion\n");
    havefactor = 1 / havefactor;
    if (strchr(havetext, '/')) {
      pre = "1 / (";
      post = ")";
    } else {
      pre = "1 / ";
    }
  }
  double first = havefactor / want->factor;
  double second = want->factor / havefactor;
  if (settings.display.verbose == 2) {
    teeprintf("\t%s%s%s = ", pre, havetext, post);
    printfactorunit(first, wanttext);
  } else {
    if (settings.display.verbose == 1)
      teeputs("\t* ");
    teenumber(first);
  }
  if (!settings.display.oneline) {
    if (settings.display.verbose == 2) {
      teeprintf("\n\t%s%s%s = (1 / ", pre, havetext, post);
      teenumber(second);
      teeputchar(')');
      if (hassign(wanttext))
        teeprintf(" (%s)", wanttext);
      else
        teeprintf(beginswithnumber(wanttext) ? " * %s" : " %s", wanttext);
    } else {
      teeputs(settings.display.verbose == 1 ? "\n\t/ " : "\n");
      teenumber(second);
    }
  }
  teeputchar('\n');
  return 0;
}

void printnonconformable(const char *havetext, const unitvalue *have,
                         const char *wanttext, const unitvalue *want) {
  teeputs("conformability error\n");
  if (settings.display.verbose == 2)
    teeprintf("\t%s = ", havetext);
  else if (settings.display.verbose == 1)
    teeputchar('\t');
  printunitvalue(have);
  if (settings.display.verbose == 2)
    teeprintf("\n\t%s = ", wanttext);
  else
    teeputs(settings.display.verbose == 1 ? "\n\t" : "\n");
  printunitvalue(want);
  teeputchar('\n');
}

// True when a and b are the same text once blanks are ignored.
static bool sameignoringblanks(const char *a, const char *b) {
  for (;;) {
    while (*a == ' ' || *a == '\t')
      a++;
    while (*b == ' ' || *b == '\t')
      b++;
    if (*a != *b)
      return false;
    if (!*a)
      return true;
    a++;
    b++;
  }
}

static bool onlynumberchars(const char *text) {
  return text[strspn(text, numberchars)] == 0;
}

// Longer chains than this cannot come from a definition that reduces.
static const int MAXCHAIN = 1000;

void showdefinition(const char *havetext, const unitvalue *have) {
  teeputs(definitionprefix);
  std::string reduced = buildunitstr(have, settings.number.format);
  std::string last;
  bool printed = false;
  std::string name = havetext;
  for (int step = 0; step < MAXCHAIN; step++) {
    std::string scratch;
    const char *found = lookupunit(name, 1, scratch);
    if (!found || onlynumberchars(found) || strchr(found, '!'))
      break;
    last = squeezeblanks(found);
    teeputs(last.c_str());
    printed = true;
    if (!sameignoringblanks(last.c_str(), reduced.c_str()))
      teeputs(" = ");
    name = last;
  }
  if (!printed || !sameignoringblanks(last.c_str(), reduced.c_str()))
    teeputs(reduced.c_str());
  teeputchar('\n');
}
