// explain.cc: reading what was typed as a person would mean it, from the
// lexemes of the text and the tables, and saying what to type instead.
#include "assist/explain.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "algebra/lookup.h"
#include "algebra/reduce.h"
#include "algebra/tables.h"
#include "assist/hints.h"
#include "assist/suggest.h"
#include "common/alloc.h"
#include "expr/grammar.h"
#include "expr/lexer.h"

namespace {

// A typed text and its lexemes.
struct typedtext {
  // text must stay declared before pieces: members are initialized in that order, and the
  // constructor scans text to fill pieces. The pieces hold offsets into text, so changing it would
  // leave them stale.
  std::string text;
  std::vector<lexeme> pieces;

  explicit typedtext(const char *typed) : text(typed ? typed : ""), pieces(scanlexemes(text)) {}

  size_t size() const { return pieces.size(); }
  // i must be a valid index here. The view points into text and lives no longer than this object.
  std::string_view at(size_t i) const { return std::string_view(text).substr(pieces[i].start, pieces[i].length); }
  // An index past the end gives false, so callers may ask about piece i + 1 without checking that
  // there is one.
  bool is(size_t i, lexemekind kind) const { return i < pieces.size() && pieces[i].kind == kind; }
  bool is(size_t i, lexemekind kind, std::string_view t) const { return is(i, kind) && at(i) == t; }
  // The text before piece i, or after it, without blanks at either end.
  std::string before(size_t i) const { return trimmed(std::string_view(text).substr(0, pieces[i].start)); }
  std::string after(size_t i) const {
    return trimmed(std::string_view(text).substr(pieces[i].start + pieces[i].length));
  }

  // Spaces are the only characters removed; a tab stays. The result is a copy, so it may outlive
  // the text behind the view.
  static std::string trimmed(std::string_view t) {
    while (!t.empty() && t.front() == ' ')
      t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
      t.remove_suffix(1);
    return std::string(t);
  }
};

// One temperature scale: the suffix of its reading function ("temp" and
// the suffix), the name of its degree and the unit of a difference.
struct scale {
  const char *suffix;
  const char *name;
  const char *difference;
};

// scaleof returns the first entry that matches, so the order decides between scales that read
// alike.
const scale SCALES[] = {
    {"C", "Celsius", "degC"},  {"F", "Fahrenheit", "degF"}, {"K", "kelvin", "K"},
    {"R", "Rankine", "degR"},  {"Re", "Réaumur", "degRe"},  {"Ro", "Rømer", "degRo"},
    {"N", "Newton", "degN"},   {"De", "Delisle", "degDe"},
};

std::string readingfunction(const scale &s) {
  return std::string("temp") + s.suffix;
}

// The factor of a dimensionless or reduced value of text; false when it
// does not evaluate.
bool factorof(const session &sess, const std::string &text, double *factor,
              unitvalue *kept = nullptr) {
  unitvalue u;
  // On failure *factor is left unset, so callers must test the result before they use it.
  if (!evaluatequietly(sess, text, &u))
    return false;
  *factor = u.factor;
  if (kept)
    *kept = u;
  else
    releaseunit(&u);
  return true;
}

// The tolerance is relative: around 273.15 it allows a difference of about 2.7e-7. The comparison
// is "at most", so that two zeros count as near.
bool near(double a, double b) {
  return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

// The scale whose readings the function name converts, or null.
const scale *scaleof(const session &sess, std::string_view name) {
  // A scale is recognized by its values, not its name: the function is compared with each reading
  // function at 0 and 100, two points that fix a linear scale. So a second name for tempC is found
  // as Celsius, while tempK already differs at 0, giving 0 against 273.15.
  if (!findfunction(sess.context->db, name))
    return nullptr;
  std::string fn(name);
  for (const scale &s : SCALES) {
    std::string reading = readingfunction(s);
    // A scale whose reading function the tables lack is passed over.
    if (!findfunction(sess.context->db, reading))
      continue;
    bool same = true;
    for (const char *x : {"(0)", "(100)"}) {
      double a, b;
      // A reading that does not evaluate counts as a difference, which rules the scale out.
      if (!factorof(sess, fn + x, &a) || !factorof(sess, reading + x, &b) || !near(a, b)) {
        same = false;
        break;
      }
    }
    if (same)
      return &s;
  }
  return nullptr;
}

// A number in the display format, without the blanks a width adds.
std::string shownumber(const session &sess, double value) {
  char text[64];
  // The width may pad on the left, or on the right with the "-" flag, so both ends are trimmed.
  snprintf(text, sizeof text, sess.settings.number.format, value);
  return typedtext::trimmed(text);
}

// Whether text is a word the shell passes on as it is.
std::string shellword(const std::string &text) {
  // One character outside the list is enough to quote the whole text: "3 ft" becomes '3 ft'
  // because of its blank, while cm stays bare. Bytes from 0x80 up, as in the UTF-8 for µ, need no
  // quotes.
  for (char c : text)
    if (!(isalnum(static_cast<unsigned char>(c)) || strchr("_./-^", c) ||
          static_cast<unsigned char>(c) >= 0x80))
      return "'" + text + "'";
  return text;
}

// For "3 ft" and "cm" the command ends in '3 ft' cm. progname must be set by now, since a
// std::string is built from it.
std::string oneline(const std::string &have, const std::string &want) {
  return "type the unit wanted at the You want: prompt, or run " + std::string(progname) + " " +
         shellword(have) + " " + shellword(want);
}

bool knownunit(const evalcontext &ctx, std::string_view name) {
  // The lookup also accepts names that are not entries themselves, such as a prefix joined to a
  // unit.
  return resolvename(ctx, name).found();
}

bool knownname(const evalcontext &ctx, const std::string &name) {
  return knownunit(ctx, name) || findfunction(ctx.db, name) || findunitlist(ctx.db, name);
}

// Whether text evaluates to something that conforms to the unit of example.
bool conformsto(const session &sess, const std::string &text, const char *example) {
  // Each value that evaluates is released here, and b is evaluated only once a has succeeded. A
  // failure of either text gives false.
  unitvalue a, b;
  if (!evaluatequietly(sess, text, &a))
    return false;
  bool fits = false;
  if (evaluatequietly(sess, example, &b)) {
    fits = conformable(sess.context->db, &a, &b);
    releaseunit(&b);
  }
  releaseunit(&a);
  return fits;
}

// Feet and inches written with primes: 5'10", 5′ 10″, 6', 10".  The hint
// that writes them as a sum, or "".
std::string primehint(const std::string &text) {
  // The helpers below share pos and move it forward over what they accept. For 5'10" they take 5,
  // the foot mark, 10 and the inch mark, which must bring pos to the end of the text.
  size_t pos = 0;
  auto blanks = [&] {
    while (pos < text.size() && text[pos] == ' ')
      pos++;
  };
  auto number = [&]() -> std::string {
    size_t start = pos;
    while (pos < text.size() && (isdigit(static_cast<unsigned char>(text[pos])) || text[pos] == '.'))
      pos++;
    return text.substr(start, pos - start);
  };
  auto mark = [&](std::initializer_list<const char *> marks) {
    // The marks differ in length, one byte for ' and three for ′ in UTF-8, so pos moves by the
    // length of the mark that matched.
    for (const char *m : marks)
      if (text.compare(pos, strlen(m), m) == 0) {
        pos += strlen(m);
        return true;
      }
    return false;
  };
  blanks();
  std::string first = number();
  if (first.empty())
    return {};
  blanks();
  std::string feet, inches;
  // Inch marks are tried before foot marks because '' begins with the foot mark ': in the other
  // order 10'' would be taken for 10 feet.
  if (mark({"''", "\"", "″", "”"})) {
    inches = first;
  } else if (mark({"'", "′", "’"})) {
    feet = first;
    blanks();
    inches = number();
    blanks();
    // The closing inch mark is optional, so 5'10 is read like 5'10".
    if (!inches.empty())
      mark({"''", "\"", "″", "”"});
  } else {
    return {};
  }
  blanks();
  // Anything left over means that the text is more than a plain length, and no hint is given.
  if (pos != text.size())
    return {};
  std::string words, typed;
  if (!feet.empty()) {
    words = feet + " feet";
    typed = feet + " ft";
  }
  if (!inches.empty()) {
    // 5'10" yields "5 feet 10 inches" in words and "5 ft + 10 in" to type; the joining blank or
    // plus appears only when there are feet too.
    words += (words.empty() ? "" : " ") + inches + " inches";
    typed += (typed.empty() ? "" : " + ") + inches + " in";
  }
  return "Hint: for " + words + " type " + typed;
}

// A conversion written on one line: "3 ft to cm", "3 ft -> cm".
std::string separatorhint(const evalcontext &ctx, const typedtext &t) {
  // The search starts at the second piece, since a separator needs something before it to convert.
  for (size_t i = 1; i + 1 <= t.size(); i++) {
    std::string have = t.before(i);
    std::string want;
    // When the tables hold the name "to", it is a factor of the expression and not a separator.
    if (t.is(i, LEXEME_NAME, "to") && i + 1 < t.size() && !knownname(ctx, "to")) {
      want = t.after(i);
    } else if (t.is(i, LEXEME_OPERATOR, "-") && t.is(i + 1, LEXEME_NAME) &&
               t.pieces[i + 1].start == t.pieces[i].start + 1 && t.at(i + 1)[0] == '>') {
      // The lexer splits an arrow into the operator "-" and a name that begins with ">". In "3 ft
      // ->cm" that name is ">cm", so its first character is dropped and the rest opens the wanted
      // unit; in "-> cm" the unit comes from the pieces after it.
      want = typedtext::trimmed(std::string(t.at(i + 1).substr(1)) + " " + t.after(i + 1));
    } else if (t.is(i, LEXEME_NAME) &&
               (t.at(i).substr(0, 2) == "=>" || t.at(i).substr(0, 3) == "→")) {
      // The mark is cut off by its bytes: "=>" has two and "→" has three in UTF-8.
      size_t mark = t.at(i)[0] == '=' ? 2 : 3;
      want = typedtext::trimmed(std::string(t.at(i).substr(mark)) + " " + t.after(i));
    } else {
      continue;
    }
    // The first separator settles the matter: if either side of it is empty, no later one is
    // tried.
    if (have.empty() || want.empty())
      return {};
    return "Hint: " + oneline(have, want);
  }
  return {};
}

// The number typed just before piece i, with a sign that belongs to it.
std::string numberbefore(const typedtext &t, size_t i) {
  // Piece i - 1 must exist, so i is at least 1. A sign counts when it touches the number and
  // either opens the text or follows another operator: "-40 °F" gives -40, but in "3 -40 °F" the
  // minus subtracts and the number is 40.
  std::string number(t.at(i - 1));
  if (i >= 2 && t.is(i - 2, LEXEME_OPERATOR) && (t.at(i - 2) == "-" || t.at(i - 2) == "+") &&
      t.pieces[i - 2].start + 1 == t.pieces[i - 1].start &&
      (i == 2 || t.is(i - 3, LEXEME_OPERATOR)))
    number.insert(0, t.at(i - 2));
  return number;
}

// The reading number on scale s shown on the scale or unit of wanttext, or
// on the usual other scale when wanttext names neither.  "" when the
// reading cannot be converted.
std::string readingshown(const session &sess, const scale &s, const std::string &number,
                         const char *wanttext) {
  // This is an expression to evaluate, such as tempF(72), whose value is in kelvin.
  std::string kelvin = readingfunction(s) + "(" + number + ")";
  double value;
  if (wanttext && *wanttext) {
    std::string want = typedtext::trimmed(wanttext);
    if (const scale *to = scaleof(sess, want)) {
      // "~" applies the inverse function: ~tempC(tempF(72)) gives (72 - 32) * 5 / 9, about 22.2,
      // shown with the name as it was typed.
      if (factorof(sess, "~" + readingfunction(*to) + "(" + kelvin + ")", &value))
        return shownumber(sess, value) + " " + want;
      return {};
    }
    unitvalue have, target;
    if (evaluatequietly(sess, kelvin, &have)) {
      std::string shown;
      if (evaluatequietly(sess, want, &target)) {
        // For a plain unit the reading is divided by the unit's factor. A unit that does not
        // conform leaves shown empty, and the usual other scale is used below.
        if (conformable(sess.context->db, &have, &target))
          shown = shownumber(sess, have.factor / target.factor) + " " + want;
        releaseunit(&target);
      }
      releaseunit(&have);
      if (!shown.empty())
        return shown;
    }
  }
  // Fahrenheit and Rankine readings are shown in Celsius, those of the other scales in Fahrenheit.
  bool tocelsius = !strcmp(s.suffix, "F") || !strcmp(s.suffix, "R");
  const char *other = tocelsius ? "C" : "F";
  std::string symbol = std::string("°") + other;
  std::string fn = std::string("temp") + other;
  if (!factorof(sess, "~" + fn + "(" + kelvin + ")", &value))
    return {};
  // The degree symbol is printed when the tables define it as a function, so that the hint names
  // something that can be typed; otherwise the name is tempC or tempF.
  return shownumber(sess, value) + " " + (findfunction(sess.context->db, symbol) ? symbol : fn);
}

// A function written like a unit after a number: "72 °F", "1 dB".
std::string functionhint(const session &sess, const typedtext &t, const char *wanttext) {
  for (size_t i = 1; i < t.size(); i++) {
    // A name followed by "(" is already a call and needs no hint. The first function found after a
    // number decides the answer.
    if (!t.is(i, LEXEME_NAME) || !t.is(i - 1, LEXEME_NUMBER) || t.is(i + 1, LEXEME_OPERATOR, "("))
      continue;
    std::string name(t.at(i));
    if (!findfunction(sess.context->db, name))  // the lexer reads a function's name before a unit's
      continue;
    std::string number = numberbefore(t, i);
    const scale *s = scaleof(sess, name);
    if (!s)
      return "Hint: " + name + " is a function: write " + name + "(" + number + ")";
    std::string reading = readingfunction(*s);
    std::string hint = "Hint: " + name + " is a temperature scale: for the reading " + number + " " +
                       name + " type " + name + "(" + number + ")";
    // When the typed name is a second name of the scale, as °F may be for tempF, the hint offers
    // both spellings.
    if (reading != name)
      hint += " or " + reading + "(" + number + ")";
    std::string shown = readingshown(sess, *s, number, wanttext);
    if (!shown.empty())
      hint += " (" + shown + ")";
    // The part on differences is added when the tables know the degree unit. Kelvin goes without
    // the word "degrees".
    if (knownunit(*sess.context, s->difference)) {
      hint += "; for a difference of " + number + " " + s->name;
      hint += strcmp(s->suffix, "K") ? " degrees" : "";
      hint += " type " + number + " " + s->difference;
    }
    return hint;
  }
  return {};
}

// Names whose usual meaning is another unit, with what they mean here.
// unknown: the hint is for the name when no table holds it.
struct trapname {
  const char *name;
  bool unknown;
  const char *hint;
};

// Mb has two entries because the tables may or may not define it: readinghints uses those marked
// false when the name is known, failurehints those marked true when it is not.
const trapname TRAPNAMES[] = {
    {"Mph", false, "Hint: Mph is the megaphot; the mile per hour is mph"},
    {"Mb", false, "Hint: Mb is the megabarn, an area; Mbit is the megabit and MB the megabyte"},
    {"Mb", true, "Hint: Mb is unknown: Mbit is the megabit and MB the megabyte"},
    {"KB", true, "Hint: KB is unknown: kB is 1000 B and KiB 1024 B"},
    {"Kb", true, "Hint: Kb is unknown: kbit is 1000 bit and Kibit 1024 bit"},
    {"ppt", false,
     "Hint: ppt here is one in a trillion, 1e-12; for parts per thousand (1e-3, as in salinity) "
     "type permille"},
    {"pc", false, "Hint: pc is the parsec; the printer's pica is pica"},
};

// The quantities that link two others, as the dimension of their
// quotient: what it is called, the example that carries it and when.
struct bridge {
  const char *dimension;
  const char *name;
  const char *example;
  const char *when;
};

// bridgehint stops at the first entry that fits, so the order is a ranking. The text in "when"
// follows the example directly and therefore begins with a blank.
const bridge BRIDGES[] = {
    {"kg/m^3", "a density", "water", " for water; a substance named after the amount, as in 6 tbsp sugar, converts through its density"},
    {"m/s^2", "gravity", "gravity", " for the weight of the mass at standard gravity"},
    {"s", "a time", "hr", " for one hour"},
    {"V", "a voltage", "3.7 V", " for a 3.7 V battery"},
};

// text, bracketed when an operator in it would bind otherwise next to
// another factor.
std::string asfactor(const std::string &text) {
  // "3 ft + 2 in" becomes "(3 ft + 2 in)", since a factor written after it would otherwise apply
  // to the inches alone; "6 tbsp" stays as it is.
  if (text.find_first_of("+-/|") == std::string::npos)
    return text;
  return "(" + text + ")";
}

std::string bridgehint(const session &sess, const char *havetext, const unitvalue *have,
                       const char *wanttext, const unitvalue *want) {
  // The division works on copies because have and want still belong to the caller.
  unitvalue quotient, w;
  copyunitvalue(&quotient, have);
  copyunitvalue(&w, want);
  // Both calls return nonzero on failure, and a quotient that could not be divided is not
  // normalized. w is released either way.
  bool divided = !divideunits(&quotient, &w) && !normalizeunit(sessioncontext(sess), &quotient);
  releaseunit(&w);
  std::string hint;
  for (const bridge &b : BRIDGES) {
    unitvalue dim;
    if (!divided || !evaluatequietly(sess, b.dimension, &dim))
      continue;
    // 500 g to cups leaves a mass over a volume, which is a density itself: the amount is to be
    // divided by water. 6 tbsp to grams leaves the inverse, so the amount is multiplied by it.
    bool times =
        conformable(sess.context->db, &quotient, &dim) != 0;  // have = want * bridge: divide it out
    // This changes dim in place, so the direct comparison has to come before it.
    invertvalue(&dim);
    bool over = conformable(sess.context->db, &quotient, &dim) != 0;  // have * bridge = want
    releaseunit(&dim);
    if (!times && !over)
      continue;
    std::string example = times ? asfactor(havetext) + " / " + asfactor(b.example)
                                : asfactor(havetext) + " " + b.example;
    hint = "Hint: " + std::string(b.name) + " links " + havetext + " and " + wanttext +
           ": convert " + example + b.when;
    // Leaving by break rather than by return lets the quotient be released below.
    break;
  }
  releaseunit(&quotient);
  return hint;
}

// The first pair of adjacent names of text that, joined, is a unit
// conforming to want ("fl oz": floz).
std::string joinedname(const session &sess, const typedtext &t, const unitvalue *want) {
  // Writing the bound as i + 1 < size keeps an empty text from wrapping around below zero.
  for (size_t i = 0; i + 1 < t.size(); i++) {
    if (!t.is(i, LEXEME_NAME) || !t.is(i + 1, LEXEME_NAME))
      continue;
    std::string joined = std::string(t.at(i)) + std::string(t.at(i + 1));
    unitvalue u;
    // For "2 fl oz" the joined name floz must be known and evaluate before its dimension is
    // compared with that of want.
    if (!knownunit(*sess.context, joined) || !evaluatequietly(sess, joined, &u))
      continue;
    bool fits = conformable(sess.context->db, &u, want);
    releaseunit(&u);
    if (fits)
      return joined;
  }
  return {};
}

// A sum or difference of temperature readings, with the hint for it.
std::string readingsumhint(const session &sess, const typedtext &t, const char *wanttext,
                           bool wantisfunction) {
  const scale *first = nullptr;
  int readings = 0;
  int depth = 0;
  bool plus = false;
  bool minus = false;
  // Only a plus or minus outside brackets joins readings, so the sign in tempC(-5) is ignored, as
  // is a minus that opens the text. A name counts as a reading when it is called and scaleof knows
  // it.
  for (size_t i = 0; i < t.size(); i++) {
    if (t.is(i, LEXEME_OPERATOR, "("))
      depth++;
    else if (t.is(i, LEXEME_OPERATOR, ")"))
      depth--;
    else if (depth == 0 && t.is(i, LEXEME_OPERATOR, "+"))
      plus = true;
    else if (depth == 0 && t.is(i, LEXEME_OPERATOR, "-") && i > 0)
      minus = true;
    else if (t.is(i, LEXEME_NAME) && t.is(i + 1, LEXEME_OPERATOR, "(")) {
      if (const scale *s = scaleof(sess, t.at(i))) {
        readings++;
        if (!first)
          first = s;
      }
    }
  }
  // One reading with something added to it is no sum of readings; at least two are needed.
  if (readings < 2 || !first)
    return {};
  // A plus takes precedence over a minus when the text has both.
  if (plus)
    return "Hint: " + t.text + " adds readings in kelvin, which gives no temperature; for the "
           "difference of two readings subtract them and convert to " + first->difference;
  // wanttext is looked up as a scale only when it names a function. "tempF(75) - tempF(45)" to
  // tempC is then sent to degC instead.
  const scale *to = wantisfunction ? scaleof(sess, typedtext::trimmed(wanttext)) : nullptr;
  if (minus && to)
    return "Hint: " + t.text + " is a temperature difference, not a reading: convert it to " +
           to->difference + ", not " + typedtext::trimmed(wanttext);
  return {};
}

// A temperature difference ("75 degF") converted by a reading function.
std::string differencehint(const session &sess, const typedtext &t, const char *wanttext) {
  if (!scaleof(sess, typedtext::trimmed(wanttext)))
    return {};
  // One leading operator is allowed for a sign; after it the text must be exactly a number and a
  // name. numberbefore puts the sign back, so "-5 degC" suggests tempC(-5).
  size_t i = t.is(0, LEXEME_OPERATOR) ? 1 : 0;
  if (i + 2 != t.size() || !t.is(i, LEXEME_NUMBER) || !t.is(i + 1, LEXEME_NAME))
    return {};
  for (const scale &s : SCALES)
    if (t.at(i + 1) == s.difference && findfunction(sess.context->db, readingfunction(s)))
      return "Hint: for a temperature reading convert " + readingfunction(s) + "(" +
             numberbefore(t, i + 1) + ") to " + typedtext::trimmed(wanttext);
  return {};
}

// The letters of the temperature scales used as units, where F is the
// farad, C the coulomb and K the kelvin: "98.6 F" to "C".
std::string scaleletterhint(const typedtext &t, const char *wanttext) {
  // The text must be a single number, perhaps signed, and one letter. K is refused on the left
  // because it really is the kelvin, and equal letters need no conversion.
  size_t i = t.is(0, LEXEME_OPERATOR) ? 1 : 0;
  std::string want = typedtext::trimmed(wanttext);
  auto letter = [](std::string_view name) { return name == "F" || name == "C" || name == "K"; };
  if (i + 2 != t.size() || !t.is(i, LEXEME_NUMBER) || !t.is(i + 1, LEXEME_NAME) ||
      !letter(t.at(i + 1)) || !letter(want) || t.at(i + 1) == want || t.at(i + 1) == "K")
    return {};
  std::string from(t.at(i + 1));
  std::string number = numberbefore(t, i + 1);
  // K stands for both a reading and a difference, while F and C become tempF and degF, tempC and
  // degC. "98.6 F" to "C" thus suggests tempF(98.6) to tempC, or 98.6 degF to degC.
  auto reading = [](const std::string &l) { return l == "K" ? l : "temp" + l; };
  auto difference = [](const std::string &l) { return l == "K" ? l : "deg" + l; };
  // Here from can be only F or C, since the test above has ruled out K.
  std::string names = from == "F" ? "F is the farad" : "C is the coulomb";
  if (want != "K")
    names += want == "F" ? " and F the farad" : " and C the coulomb";
  return "Hint: " + names + "; for the reading type " + reading(from) + "(" + number +
         ") and convert to " + reading(want) + "; for a difference convert " + number + " " +
         difference(from) + " to " + difference(want);
}

// rpm converted to an angular speed: here rpm counts revolutions.
std::string rpmhint(const session &sess, const typedtext &have, const unitvalue *hv,
                    const char *wanttext) {
  typedtext want(wanttext);
  bool angular = false;
  for (size_t i = 0; i < want.size(); i++)
    if (want.is(i, LEXEME_NAME, "rad") || want.is(i, LEXEME_NAME, "radian") ||
        want.is(i, LEXEME_NAME, "radians"))
      angular = true;
  // The hint sends the user to rpm_angular, so it is dropped when the tables lack that unit.
  if (!angular || !knownunit(*sess.context, "rpm_angular"))
    return {};
  for (size_t i = 0; i < have.size(); i++)
    if (have.is(i, LEXEME_NAME, "rpm")) {
      std::string rewritten = have.text;
      // The first rpm is replaced at its place in the text, which leaves longer names that contain
      // these letters alone. For "60 rpm", with a factor of 1 per second, the hint shows 1 Hz and
      // about 6.28 rad/s.
      rewritten.replace(have.pieces[i].start, have.pieces[i].length, "rpm_angular");
      return "Hint: rpm here counts revolutions: " + have.text + " is " +
             shownumber(sess, hv->factor) + " Hz, and " + shownumber(sess, 2 * M_PI * hv->factor) +
             " rad/s is written " + rewritten;
    }
  return {};
}

void add(std::vector<std::string> &lines, const std::string &line) {
  // The hint functions return "" when they have nothing to say; dropping that here lets callers
  // add each result without a test.
  if (!line.empty())
    lines.push_back(line);
}

}  // namespace

std::vector<std::string> failurehints(const session &sess, const char *text, const char *wanttext) {
  std::vector<std::string> lines;
  // The hints work from the lexemes because the text as a whole did not evaluate. wanttext may be
  // null, which makes a reading show on the usual other scale.
  typedtext t(text);
  add(lines, primehint(t.text));
  add(lines, separatorhint(*sess.context, t));
  add(lines, functionhint(sess, t, wanttext));
  for (size_t i = 0; i < t.size(); i++)
    for (const trapname &trap : TRAPNAMES)
      if (trap.unknown && t.is(i, LEXEME_NAME, trap.name) && !knownname(*sess.context, trap.name))
        add(lines, trap.hint);
  return lines;
}

std::vector<std::string> namesuggestions(const evalcontext &ctx, const char *text,
                                         const char *unknown, int most) {
  std::vector<std::string> out;
  typedtext t(text);
  for (size_t i = 0; i < t.size(); i++) {
    // Only the first place where the unknown name stands is looked at; the loop ends after it.
    if (!t.is(i, LEXEME_NAME, unknown))
      continue;
    // Two words before three: "nautical mile", then "speed of light".
    for (size_t words = 2; words <= 3; words++) {
      if (i + words > t.size())
        break;
      bool names = true;
      // A number or an operator among the words ends the attempt, as three words would include it
      // too.
      for (size_t k = 0; k < words; k++)
        names = names && t.is(i + k, LEXEME_NAME);
      if (!names)
        break;
      std::string joined, underscored;
      for (size_t k = 0; k < words; k++) {
        joined += t.at(i + k);
        underscored += (k ? "_" : "") + std::string(t.at(i + k));
      }
      std::string lower = joined;
      for (char &c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      // "speed of light" is tried as speedoflight, then speed_of_light, then the joined form in
      // lower case. The first known one is returned alone, since it explains more than one word of
      // the text.
      for (const std::string &form : {joined, underscored, lower})
        if (knownname(ctx, form))
          return {form};
    }
    break;
  }
  std::string name(unknown);
  // The four forms are all lower case, all upper case, capitalized, and the first letter's case
  // switched with the rest kept. For "Hertz" the third equals the name and the fourth repeats the
  // first, so the loop below drops both.
  std::vector<std::string> cases(4, name);
  for (char &c : cases[0])
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  for (char &c : cases[1])
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  cases[2] = cases[0];
  cases[2][0] = static_cast<char>(toupper(static_cast<unsigned char>(cases[2][0])));
  cases[3][0] = static_cast<char>(islower(static_cast<unsigned char>(name[0]))
                                       ? toupper(static_cast<unsigned char>(name[0]))
                                       : tolower(static_cast<unsigned char>(name[0])));
  for (const std::string &form : cases)
    if (static_cast<int>(out.size()) < most && form != name && knownname(ctx, form) &&
        std::find(out.begin(), out.end(), form) == out.end())
      out.push_back(form);
  // Similar names fill the places that the case variants left free, up to most and without
  // repeats.
  for (const std::string &near : suggestnames(ctx, name, most))
    if (static_cast<int>(out.size()) < most && std::find(out.begin(), out.end(), near) == out.end())
      out.push_back(near);
  return out;
}

std::vector<std::string> readinghints(const session &sess, const char *text) {
  std::vector<std::string> lines;
  typedtext t(text);
  // The subtraction wraps around for a text of fewer than two pieces, so the size is tested before
  // i is used.
  if (size_t i = t.size() - 2; t.size() >= 3 && t.is(i, LEXEME_NAME, "in") && t.is(i + 1, LEXEME_NAME)) {
    std::string have = t.before(i);
    std::string want(t.at(i + 1));
    // In "3 ft in cm" both "3 ft" and "cm" are lengths, so the product with the inch is a volume.
    // Requiring lengths on both sides keeps the hint away from an "in" that is meant as the inch.
    if (conformsto(sess, have, "m") && conformsto(sess, want, "m"))
      add(lines, "Hint: in is the inch here, which makes " + t.text + " a volume; to convert, " +
                     oneline(have, want));
  }
  std::vector<const char *> seen;
  for (size_t i = 0; i < t.size(); i++)
    for (const trapname &trap : TRAPNAMES)
      if (!trap.unknown && t.is(i, LEXEME_NAME, trap.name) && knownname(*sess.context, trap.name) &&
          std::find(seen.begin(), seen.end(), trap.hint) == seen.end()) {
        seen.push_back(trap.hint);
        add(lines, trap.hint);
      }
  return lines;
}

std::vector<std::string> conversionhints(const session &sess, const char *havetext,
                                         const unitvalue *have, const char *wanttext,
                                         const unitvalue *want) {
  std::vector<std::string> lines;
  typedtext t(havetext);
  // A null want means that wanttext is a function rather than a unit, so only the hints on
  // readings and differences apply.
  if (want) {
    add(lines, conversionhint(sess, havetext, have, wanttext, want));
    add(lines, rpmhint(sess, t, have, wanttext));
    add(lines, scaleletterhint(t, wanttext));
  }
  else
    add(lines, differencehint(sess, t, wanttext));
  add(lines, readingsumhint(sess, t, wanttext, want == nullptr));
  // These hints are for units that do not conform. A joined name comes first, and a linking
  // quantity is suggested only when nothing else has been said.
  if (want && !conformable(sess.context->db, have, want)) {
    std::string joined = joinedname(sess, t, want);
    if (!joined.empty())
      add(lines, "Did you mean " + joined + "?");
    else if (lines.empty())
      add(lines, bridgehint(sess, havetext, have, wanttext, want));
  }
  return lines;
}
