// unitlist.cc: conversion to unit lists such as ft;in, the check of a list
// before it is used, and named unit lists.
#include "output/unitlist.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "algebra/reduce.h"
#include "algebra/tables.h"
#include "common/alloc.h"
#include "common/numeric.h"
#include "env/textwidth.h"
#include "expr/grammar.h"
#include "output/display.h"
#include "output/evaluate.h"
#include "output/numformat.h"
#include "output/session.h"
#include "output/sink.h"

// Turns a quantity into counts of several units, so that 5.25 ft to ft;inch gives 5 and 3, and
// checks lists before use. A list is a writable string that is cut at its semicolons in place, one
// element at a time. computeunitlist prints nothing and records counts and fault alike in a
// unitlistvalue; printunitlist shows that record, and convertunitlist joins the two. The parts and
// the fault text may point into the cut list, so its buffer must stay unchanged until printing is
// over. replacealias swaps a list's name for its definition after a silent validateunitlist.
static bool isblank(const char *text) {
  return text[strspn(text, " ")] == 0;
}

// Parses and reduces text without a word; every name left must be primitive.
static bool silentvalue(evalcontext &ctx, unitvalue *u, const char *text) {
  // With no names in one, a comparison that skips primitive names finds a difference just where
  // some other name is left in u.
  unitvalue one;
  resetunit(&one);
  return !parseexpression(ctx, u, text, nullptr, nullptr) && !normalizeunit(ctx, u) &&
         !productsdiffer(ctx.db, u->numerator, one.numerator, isprimitivename) &&
         !productsdiffer(ctx.db, u->denominator, one.denominator, isprimitivename);
}

int validateunitlist(const session &sess, char *list, int col) {
  // The sink needs a name: the overload takes a non-const reference, which cannot bind to a
  // temporary.
  outputsink screen = screensink();
  return validateunitlist(sess, screen, list, col);
}

// Puts a zero over an element's semicolon, evaluates the element, compares it with the first and
// puts the semicolon back. A list that passes comes back unchanged, but after an error it may stay
// cut, so a caller that needs the text later passes a copy. A blank last element is accepted, as
// in ft;inch; while a blank one before a semicolon is an error.
int validateunitlist(const session &sess, outputsink &screen, char *list, int col) {
  bool silent = col == SILENTCHECK;
  unitvalue first;
  resetunit(&first);
  char *element = list;
  bool isfirst = true;
  for (;;) {
    char *semicolon = strchr(element, ';');
    if (semicolon)
      *semicolon = 0;
    if (isblank(element)) {
      if (!semicolon) {
        releaseunit(&first);
        for (char *p = list; p < element; p++)
          if (!*p)
            *p = ';';
        return 0;
      }
      if (!silent) {
        printcaret(screen, col);
        screen.puts("Error: blank unit not allowed\n");
      }
      releaseunit(&first);
      return 1;
    }
    unitvalue value;
    resetunit(&value);
    bool ok;
    if (silent) {
      ok = silentvalue(sessioncontext(sess), &value, element);
    } else {
      ok = !evaluateinput(sess, screen, &value, element, col);
      if (!ok)
        screen.printf("Error in unit list entry: %s\n", element);
    }
    if (ok && !(value.factor != 0 && std::isfinite(value.factor))) {
      // Nothing can be counted in a unit of zero, infinite or undefined size.
      if (!silent) {
        printcaret(screen, col);
        screen.printf("Error: unit list element '%s' is %s\n", element,
               value.factor == 0 ? "zero" : "not finite");
      }
      ok = false;
    }
    if (!ok) {
      releaseunit(&value);
      releaseunit(&first);
      return 1;
    }
    if (isfirst) {
      // first takes over what value owns, so value is not released on this path; the returns below
      // release first instead.
      first = value;
      isfirst = false;
    } else {
      bool same = conformable(sess.context->db, &first, &value);
      if (!same) {
        // The semicolons before this element are back in place by now, so the first one found in
        // list ends the first element.
        if (!silent) {
          *strchr(list, ';') = 0;  // the first element's text, for the display
          trimspaces(list);
          trimspaces(element);
          printcaret(screen, col);
          // Always the verbose form, and never to the log.
          printnonconformable(sess.settings.number, screen, 2, list, &first, element, &value);
        }
        releaseunit(&value);
        releaseunit(&first);
        return 1;
      }
      releaseunit(&value);
    }
    if (!semicolon) {
      releaseunit(&first);
      for (char *p = list; p < element; p++)
        if (!*p)
          *p = ';';
      return 0;
    }
    // Moves the caret past the element and its semicolon: after ft at column 6 the next element
    // starts at 9. A negative col is left alone, which keeps SILENTCHECK intact.
    if (col >= 0)
      col += strwidth(element) + 1;
    *semicolon = ';';
    element = semicolon + 1;
  }
}

int replacealias(const session &sess, std::string &text) {
  outputsink screen = screensink();
  return replacealias(sess, screen, text);
}

int replacealias(const session &sess, outputsink &screen, std::string &text) {
  size_t start = text.find_first_not_of(' ');
  size_t end = text.find_last_not_of(' ');
  text = start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
  if (text.empty())
    return 0;
  // Text that names no list is no error: it goes back trimmed, with 0.
  const unitlistentry *entry = findunitlist(sess.context->db, text);
  if (!entry)
    return 0;
  // validateunitlist writes into the list it is given, so the check runs on a copy and the stored
  // definition stays whole.
  std::string check = entry->definition;
  if (validateunitlist(sess, &check[0], SILENTCHECK)) {
    screen.puts("Unit list definition contains errors.\n");
    return 1;
  }
  text = entry->definition;
  return 0;
}

// The digits a double carries, and its significant bits.
static const double DOUBLEDIGITS = log10(2.0) * 53;
static const int DOUBLEBITS = 53;
// The whole digits in DOUBLEDIGITS, which is about 15.95. Used directly for a zero quantity, where
// there is no ratio to measure precision by.
static const int SHOWNDIGITS = 15;

// The parse or reduction error of an element, on the screen only.
static void elementerror(const evalcontext &ctx, outputsink screen, int err, const char *text,
                         const char *message, bool parsing) {
  if (parsing)
    screen.printf("Error in '%s': ", text);
  screen.puts(message);
  if (err == ERR_UNKNOWNNAME && ctx.unknownname)
    screen.printf(" '%s'", ctx.unknownname);
  screen.putchar('\n');
}

// A copy of the list's last element, trimmed; an empty last element stands
// for the one before it.
static char *lastelement(const char *list) {
  // The caller frees the result. For ft;inch; the text after the last semicolon is empty, so the
  // second scan walks back from that semicolon and copies inch.
  const char *end = list + strlen(list);
  const char *start = end;
  while (start > list && start[-1] != ';')
    start--;
  char *text = dupnstr(start, end - start, "(convertunitlist)");
  trimspaces(text);
  if (!*text && start > list) {
    free(text);
    const char *before = start - 1;
    const char *from = before;
    while (from > list && from[-1] != ';')
      from--;
    text = dupnstr(from, before - from, "(convertunitlist)");
    trimspaces(text);
  }
  return text;
}

// Takes the whole count of each unit in turn and hands the rest on as remainder, working on the
// magnitude with the sign kept in v.negative. For -5.25 ft in ft;inch, 5 whole feet leave 0.25 ft,
// which is 3 inch. A fault ends the work but keeps the parts already computed. Only the first
// element is compared with have, so the list should have passed validateunitlist.
unitlistvalue computeunitlist(const session &sess, const unitvalue *have, char *list) {
  unitlistvalue v;
  const double hf = have->factor;
  v.negative = hf < 0;
  if (!std::isfinite(hf)) {
    v.fault = LISTNOTFINITE;
    return v;
  }
  const double magnitude = fabs(hf);
  double remainder = magnitude;
  char *roundingtext = nullptr;
  // A final semicolon is dropped so that meter;cm; ends in cm, the unit to round to. A list of one
  // element leaves roundingtext null and is rounded to that element itself.
  if (sess.settings.display.round) {
    size_t len = strlen(list);
    if (len && list[len - 1] == ';')
      list[len - 1] = 0;
    char *last = strrchr(list, ';');
    roundingtext = last ? last + 1 : nullptr;
  }
  if (roundingtext)
    v.rounding = roundingtext;  // before the loop below cuts the list up
  char *last = lastelement(list);
  v.lastunit = last;
  free(last);

  char *element = list;
  const char *previous = nullptr;
  bool isfirst = true;
  for (;;) {
    char *semicolon = strchr(element, ';');
    if (semicolon)
      *semicolon = 0;
    bool islast = !semicolon;
    trimspaces(element);
    // For 1.5 inch in ft;inch; the empty end reuses inch, which gives 0 ft, 1 inch and then 0.5
    // inch.
    const char *text = !*element && islast && previous ? previous : element;

    unitvalue value;
    int position;
    int err = parseexpression(sessioncontext(sess), &value, text, &v.message, &position);
    if (err) {
      v.fault = LISTPARSE;
    } else if ((err = normalizeunit(sessioncontext(sess), &value)) != 0) {
      // normalizeunit hands back only a code, so the message is looked up here.
      v.fault = LISTREDUCE;
      v.message = errormessages[err];
    }
    if (err) {
      releaseunit(&value);
      v.err = err;
      v.faulttext = text;
      break;
    }
    if (isfirst) {
      if (!conformable(sess.context->db, &value, have)) {
        releaseunit(&value);
        v.fault = LISTNONCONFORMABLE;
        v.faulttext = text;
        break;
      }
      if (sess.settings.display.round) {
        double unitfactor = value.factor;
        v.roundedto = text;
        if (!v.rounding.empty()) {
          trimspaces(&v.rounding[0]);
          // trimspaces shortens the characters in place; the string's own length has to follow.
          v.rounding.resize(strlen(v.rounding.c_str()));
          unitvalue rounding;
          if (parseexpression(sessioncontext(sess), &rounding, v.rounding.c_str(), nullptr,
                              nullptr) ||
              normalizeunit(sessioncontext(sess), &rounding)) {
            releaseunit(&rounding);
            releaseunit(&value);
            v.fault = LISTROUNDING;
            break;
          }
          unitfactor = rounding.factor;
          v.roundedto = v.rounding;
          releaseunit(&rounding);
        }
        // With 100.6 cm and cm as the unit, 100.6 rounds to 101, so the remainder becomes 101 cm
        // before any count is taken. The adjustment is then 0.4 cm, and its sign turns for a
        // negative quantity.
        remainder = round(remainder / unitfactor) * unitfactor;
        // Which way the value itself moved: for a negative quantity the
        // magnitude moves the other way.
        v.adjustment = (remainder - magnitude) * (hf < 0 ? -1 : 1);
      }
      // 1e300 m in units of 1e-10 m would be 1e310, more than a double can hold.
      if (!std::isfinite(remainder / value.factor)) {
        releaseunit(&value);
        v.fault = LISTTOOLARGE;
        v.faulttext = text;
        break;
      }
      v.begun = true;
    }

    int digits;
    if (hf == 0) {
      digits = SHOWNDIGITS;
    } else if (remainder == 0) {
      releaseunit(&value);
      break;
    } else {
      // Digits are lost as the remainder shrinks against the input. For 5.25 ft the 0.25 ft left
      // for inches is 1/21 of the whole, so 15.95 - 1.32 leaves 14 digits. The zero cases are
      // handled above because they would divide by zero.
      digits = clamptoint(fmax(0, floor(DOUBLEDIGITS - log10(magnitude / remainder))));
    }
    // What is left is below the precision of the input, so later elements would show only noise.
    if (digits == 0) {
      releaseunit(&value);
      break;
    }

    // Keep only the bits of the remainder that the input can vouch for.
    int bits = hf == 0 ? DOUBLEBITS
                       : clamptoint(fmax(0, floor(DOUBLEBITS - log2(magnitude / remainder))));
    double cleaned = remainder;
    if (bits == 0) {
      cleaned = 0;
    } else if (remainder != 0) {
      // Turns significant bits into binary places after the point: a remainder of 0.25 with 48
      // bits has log2 of -2 and is rounded to 50 places.
      bits -= clamptoint(ceil(log2(remainder)));
      cleaned = round(remainder * pow(2.0, bits)) / pow(2.0, bits);
    }

    // A later element may be far smaller than the first, so its count is tested for overflow
    // again.
    if (!std::isfinite(cleaned / value.factor)) {
      releaseunit(&value);
      v.fault = LISTTOOLARGE;
      v.faulttext = text;
      break;
    }
    double shown;
    if (!islast) {
      double whole;
      // A count of 5.25 splits into 5, which is shown, and 0.25, which goes back into a remainder
      // by way of the unit's factor.
      double fraction = modf(cleaned / value.factor, &whole);
      remainder = fraction * value.factor;
      double roundedfraction = 0;
      if (fraction != 0) {
        int fractiondigits =
            hf == 0 ? SHOWNDIGITS
                    : clamptoint(fmax(0, floor(DOUBLEDIGITS - log10(magnitude / fraction))));
        if (fractiondigits > 0) {
          fractiondigits -= clamptoint(ceil(log10(fraction)));
          roundedfraction = round(fraction * pow(10.0, fractiondigits)) / pow(10.0, fractiondigits);
        }
      }
      // Without this carry 2.999999999 ft would show 2 ft and nearly 12 inch; instead it becomes 3
      // ft with nothing left over.
      if (round_to_displayed(sess.settings.number, 1, roundedfraction, nullptr)) {
        whole += 1;
        remainder = 0;
      }
      shown = whole;
    } else {
      remainder = cleaned;
      shown = cleaned / value.factor;
    }
    // Decimal places that keep the significant digits: a count of 3 with 14 digits gets 14 - 1 =
    // 13 places. Zero has no logarithm, so it takes digits as it is.
    int scale = shown == 0 ? digits : digits - clamptoint(ceil(log10(fabs(shown))));
    shown = round(shown * pow(10.0, scale)) / pow(10.0, scale);
    // A last count that would be displayed as zero becomes exactly zero, so that the printer can
    // leave it out.
    if (islast && round_to_displayed(sess.settings.number, 0, shown, nullptr))
      shown = 0;
    v.parts.push_back({text, shown, shown != 0 && floor(log10(shown)) + 1 >= digits});
    releaseunit(&value);
    isfirst = false;
    previous = text;
    if (islast)
      break;
    element = semicolon + 1;
  }
  return v;
}

// Shows the counts first and the fault after them, so 5.5 ft to a list with a bad second element
// still prints 5 ft before the error. When the first element itself fails, begun is false and no
// lead-in is printed.
int printunitlist(const session &sess, outputsink &out, char *havetext, const unitvalue *have,
                  const unitlistvalue &v) {
  outputsink screen = out.screenonly();  // errors are never logged
  if (v.fault == LISTNOTFINITE) {
    screen.printf("Error: '%s' is not a finite quantity\n", havetext);
    return 1;
  }
  if (v.begun) {
    if (sess.settings.display.verbose == 2) {
      trimspaces(havetext);
      out.printf("\t%s = ", havetext);
    } else if (sess.settings.display.verbose == 1) {
      out.putchar('\t');
    }
  }
  bool printed = false;
  bool isfirst = true;
  for (const unitlistpart &part : v.parts) {
    // The terse form keeps zeros, so each number can be matched to its element by position, as in
    // 0;1;0.5. The other forms name the unit and leave zero counts out.
    if (sess.settings.display.verbose == 0) {
      if (!isfirst)
        out.putchar(';');
      out.number(part.shown, sess.settings.number.format);
      printed = true;
    } else if (part.shown != 0) {
      // The counts are magnitudes, so the sign is repeated as the joining operator: -5.25 ft gives
      // -5 ft - 3 inch.
      if (printed)
        out.printf(" %c ", v.negative ? '-' : '+');
      else if (v.negative)
        out.putchar('-');
      printfactorunit(sess.settings.display, sess.settings.number, out, part.shown, part.unit);
      if (part.atlimit)
        out.printf(" (at %d-digit precision limit)", SHOWNDIGITS);
      printed = true;
    }
    isfirst = false;
  }
  switch (v.fault) {
    case LISTPARSE:
    case LISTREDUCE:
      elementerror(*sess.context, screen, v.err, v.faulttext, v.message, v.fault == LISTPARSE);
      return 1;
    case LISTNONCONFORMABLE: {
      // computeunitlist keeps only the element's text, so its value is worked out again for the
      // message.
      unitvalue value;
      if (!parseexpression(sessioncontext(sess), &value, v.faulttext, nullptr, nullptr) &&
          !normalizeunit(sessioncontext(sess), &value))
        printnonconformable(sess.settings.number, out, sess.settings.display.verbose, havetext,
                            have, v.faulttext, &value);
      releaseunit(&value);
      return 1;
    }
    case LISTROUNDING: {
      // The evaluation again, for its error display.
      unitvalue rounding;
      resetunit(&rounding);
      evaluateinput(sess, screen, &rounding, v.rounding.c_str(), -1);
      releaseunit(&rounding);
      return 1;
    }
    case LISTTOOLARGE:
      screen.printf("Error: '%s' in '%s' is too large to show\n", havetext, v.faulttext);
      return 1;
    default:
      break;
  }
  // Reached with nothing printed when the counts are all zero or there are none. The result is
  // then 0 of the last unit, with a * between when that unit starts with a number, so the two
  // numbers do not run together.
  if (!printed) {
    out.puts("0 ");
    if (beginswithnumber(v.lastunit.c_str()))
      out.puts("* ");
    out.puts(v.lastunit.c_str());
  }
  // The terse mark tells where the true value lies from the rounded one: 100.6 cm shown as 1;1
  // gets ;- because it was rounded up.
  if (v.adjustment != 0) {
    if (sess.settings.display.verbose > 0)
      out.printf(v.adjustment > 0 ? " (rounded up to nearest %s) " : " (rounded down to nearest %s) ",
                 v.roundedto.c_str());
    else
      out.printf("%c%c", ';', v.adjustment > 0 ? '-' : '+');
  }
  out.putchar('\n');
  return 0;
}

int convertunitlist(const session &sess, outputsink &out, char *havetext, const unitvalue *have,
                    char *list) {
  return convertunitlist(sess, out, havetext, have, list, nullptr);
}

int convertunitlist(const session &sess, outputsink &out, char *havetext, const unitvalue *have,
                    char *list, std::vector<double> *values) {
  unitlistvalue v = computeunitlist(sess, have, list);
  // The values are handed over before printing and even when a fault follows, so the caller must
  // look at the return code too.
  if (values)
    for (const unitlistpart &part : v.parts)
      values->push_back(v.negative ? -part.shown : part.shown);
  return printunitlist(sess, out, havetext, have, v);
}

void describeunitlist(const displaysettings &disp, outputsink &out, const unitlistentry *entry) {
  // The squeezed text is a temporary that lives until the printf call is over.
  out.printf("%sunit list, %s\n", disp.definitionprefix, squeezeblanks(entry->definition).c_str());
}
