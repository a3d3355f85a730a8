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
#include "output/sink.h"

// Formats conversion results and definitions as text and sends them to an outputsink.
// printconversion tests whether the two reduced values are conformable, then, unless strict,
// whether the reciprocal of the first is, and leaves the rest to printnonconformable. The verbose
// setting picks the layout: 0 is bare, 1 is tabbed and 2 adds the typed texts. printfactorunit
// keeps a number from running into a unit text that itself starts with digits. showdefinition
// looks up each definition it finds as the next name until a lookup gives nothing usable.
const char *const numberchars = "0123456789.,";

int beginswithnumber(const char *text) {
  // The text[0] test is needed because strchr also finds the terminating null, so an empty text
  // would otherwise count as a number.
  return text[0] && strchr(numberchars, text[0]);
}

// A sign anywhere counts, even in an exponent such as m^-1. Callers then add parentheses, so that
// a number in front multiplies the whole sum.
static bool hassign(const char *text) {
  return strchr(text, '+') || strchr(text, '-');
}

void printunitvalue(const numberformat &num, outputsink &out, const unitvalue *u) {
  out.puts(buildunitstr(u, num.format).c_str());
}

void printfactorunit(const displaysettings &disp, const numberformat &num, outputsink &out,
                     double number, const char *unittext) {
  int notinteger;
  bool one = round_to_displayed(num, 1, number, &notinteger);
  bool integer = !notinteger;
  bool numberfirst = beginswithnumber(unittext);
  if (!(one && numberfirst))
    out.number(number, num.format);
  if (hassign(unittext)) {
    out.printf(" (%s)", unittext);
    return;
  }
  if (!disp.showfactor && !strncmp(unittext, "1|", 2)) {
    // A fraction such as 1|3 cup: 3 of them read as 3|3 cup.
    char *intend;
    char *realend;
    strtol(unittext + 2, &intend, 10);
    strtod(unittext + 2, &realend);
    // Equal end points mean that the denominator is a plain integer; for 1|2.5 strtol stops at the
    // '.' and strtod goes on.
    if (intend == realend) {
      if (one) {
        out.puts(unittext);
        return;
      }
      if (integer) {
        // Skipping the leading '1' lets the number already written serve as numerator: 3 and "1|3
        // cup" give "3|3 cup".
        out.puts(unittext + 1);
        return;
      }
    }
  }
  if (one && numberfirst)
    out.puts(unittext);
  else
    out.printf(numberfirst ? " * %s" : " %s", unittext);
}

int printconversion(const database &db, const displaysettings &disp, const numberformat &num,
                    outputsink &out, const char *havetext, const unitvalue *have,
                    const char *wanttext, const unitvalue *want) {
  const char *pre = "";
  const char *post = "";
  double havefactor = have->factor;
  if (!conformable(db, have, want)) {
    // The reciprocal of have: the products change places.
    unitvalue reciprocal;
    // Only the name pointers are copied, so they still belong to have and reciprocal is not
    // released. Its factor stays unset because conformability ignores it.
    memcpy(reciprocal.numerator, have->denominator, sizeof reciprocal.numerator);
    memcpy(reciprocal.denominator, have->numerator, sizeof reciprocal.denominator);
    if (disp.strict || !conformable(db, &reciprocal, want)) {
      printnonconformable(num, out, disp.verbose, havetext, have, wanttext, want);
      return -1;
    }
    if (disp.verbose > 0)
      out.putchar('\t');
    out.puts("reciprocal conversion\n");
    // With the factor inverted here, the two quotients below serve both kinds of conversion.
    havefactor = 1 / havefactor;
    // Without parentheses "1 / m/s" would read as (1/m)/s.
    if (strchr(havetext, '/')) {
      pre = "1 / (";
      post = ")";
    } else {
      pre = "1 / ";
    }
  }
  // For inch to cm, 0.0254 / 0.01 gives 2.54 and the inverse quotient gives 0.39370079.
  double first = havefactor / want->factor;
  double second = want->factor / havefactor;
  if (disp.verbose == 2) {
    out.printf("\t%s%s%s = ", pre, havetext, post);
    printfactorunit(disp, num, out, first, wanttext);
  } else {
    if (disp.verbose == 1)
      out.puts("\t* ");
    out.number(first, num.format);
  }
  if (!disp.oneline) {
    if (disp.verbose == 2) {
      out.printf("\n\t%s%s%s = (1 / ", pre, havetext, post);
      out.number(second, num.format);
      out.putchar(')');
      if (hassign(wanttext))
        out.printf(" (%s)", wanttext);
      else
        out.printf(beginswithnumber(wanttext) ? " * %s" : " %s", wanttext);
    } else {
      out.puts(disp.verbose == 1 ? "\n\t/ " : "\n");
      out.number(second, num.format);
    }
  }
  out.putchar('\n');
  return 0;
}

void printnonconformable(const numberformat &num, outputsink &out, int verbose,
                         const char *havetext, const unitvalue *have, const char *wanttext,
                         const unitvalue *want) {
  out.puts("conformability error\n");
  if (verbose == 2)
    out.printf("\t%s = ", havetext);
  else if (verbose == 1)
    out.putchar('\t');
  printunitvalue(num, out, have);
  if (verbose == 2)
    out.printf("\n\t%s = ", wanttext);
  else
    out.puts(verbose == 1 ? "\n\t" : "\n");
  printunitvalue(num, out, want);
  out.putchar('\n');
}

// True when a and b are the same text once blanks are ignored.
static bool sameignoringblanks(const char *a, const char *b) {
  for (;;) {
    while (*a == ' ' || *a == '\t')
      a++;
    while (*b == ' ' || *b == '\t')
      b++;
    // Comparing before testing for the end stops the loop when just one text has ended, so neither
    // pointer runs past its null.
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

void showdefinition(const evalcontext &ctx, const displaysettings &disp, const numberformat &num,
                    outputsink &out, const char *havetext, const unitvalue *have) {
  out.puts(disp.definitionprefix);
  std::string reduced = buildunitstr(have, num.format);
  std::string last;
  bool printed = false;
  std::string name = havetext;
  for (int step = 0; step < MAXCHAIN; step++) {
    std::string scratch;
    const char *found = lookupunit(ctx, name, 1, scratch);
    // A definition that is only a number, or one containing '!', ends the chain without being
    // printed.
    if (!found || onlynumberchars(found) || strchr(found, '!'))
      break;
    last = squeezeblanks(found);
    out.puts(last.c_str());
    printed = true;
    // The separator is written only if more text is due; the test after the loop repeats this
    // condition for the reduced form.
    if (!sameignoringblanks(last.c_str(), reduced.c_str()))
      out.puts(" = ");
    name = last;
  }
  if (!printed || !sameignoringblanks(last.c_str(), reduced.c_str()))
    out.puts(reduced.c_str());
  out.putchar('\n');
}
