// hints.cc: recognising the traps of a conversion from the typed texts and
// the values they reduce to.
#include "assist/hints.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "algebra/reduce.h"
#include "algebra/tables.h"
#include "expr/grammar.h"
#include "expr/lexer.h"

namespace {

// The primitive unit that every temperature difference reduces to.
const char *const KELVIN = "K";

// The lexemes of a typed text, read front to back.
struct reader {
  std::string_view text;
  std::vector<lexeme> pieces;
  size_t next = 0;

  explicit reader(std::string_view typed) : text(typed), pieces(scanlexemes(typed)) {}

  bool done() const { return next >= pieces.size(); }
  std::string_view textof(const lexeme &l) const { return text.substr(l.start, l.length); }

  // The next lexeme when it has the kind (and, when given, the text);
  // advances past it.  "" when it does not.
  std::string_view take(lexemekind kind, std::string_view want = {}) {
    if (done() || pieces[next].kind != kind)
      return {};
    std::string_view t = textof(pieces[next]);
    if (!want.empty() && t != want)
      return {};
    next++;
    return t;
  }

  // A decimal number: digits with an optional fraction and exponent, as
  // people write them (no hexadecimal).
  std::string_view takenumber() {
    if (done() || pieces[next].kind != LEXEME_NUMBER ||
        textof(pieces[next]).find_first_of("xXpP") != std::string_view::npos)
      return {};
    return take(LEXEME_NUMBER);
  }

  // The text from the next lexeme to the end, without trailing blanks.
  std::string_view rest() const {
    if (done())
      return {};
    std::string_view r = text.substr(pieces[next].start);
    while (!r.empty() && (r.back() == ' ' || r.back() == '\t'))
      r.remove_suffix(1);
    return r;
  }
};

// The units of 1/u: its products swapped (conformability ignores the factor).
unitvalue reciprocalof(const unitvalue *u) {
  unitvalue r;
  memcpy(r.numerator, u->denominator, sizeof r.numerator);
  memcpy(r.denominator, u->numerator, sizeof r.denominator);
  r.factor = 1;
  return r;
}

// Whether a normalized value is kelvin to the first power.
bool iskelvin(const unitvalue *u) {
  int count = 0;
  for (int i = 0; u->numerator[i]; i++)
    if (u->numerator[i] != NULLNAME) {
      if (strcmp(u->numerator[i], KELVIN))
        return false;
      count++;
    }
  for (int i = 0; u->denominator[i]; i++)
    if (u->denominator[i] != NULLNAME)
      return false;
  return count == 1;
}

// The function that converts a reading on the scale of unit name: "temp"
// and the name without a leading "deg".  "" when there is none.
std::string readingfunction(const database &db, std::string_view name) {
  std::string_view scale = name.substr(0, 3) == "deg" ? name.substr(3) : name;
  if (scale.empty())
    return {};
  std::string fn = "temp" + std::string(scale);
  return findfunction(db, fn) ? fn : std::string();
}

}  // namespace

bool evaluatequietly(const session &sess, std::string_view name, unitvalue *u) {
  std::string text(name);
  if (parseexpression(sessioncontext(sess), u, text.c_str(), nullptr, nullptr) ||
      normalizeunit(sessioncontext(sess), u)) {
    releaseunit(u);
    return false;
  }
  return true;
}

std::string reciprocalhint(const database &db, const char *havetext, const unitvalue *have,
                           const unitvalue *want) {
  reader in(havetext);
  std::string_view top = in.takenumber();
  if (top.empty() || in.take(LEXEME_OPERATOR, "/").empty())
    return {};
  std::string_view bottom = in.takenumber();
  std::string_view rest = in.rest();
  // Only names and powers bind tighter than '/': anything else would make
  // the reading below wrong.
  if (bottom.empty() || in.done() || in.pieces[in.next].kind != LEXEME_NAME)
    return {};
  for (size_t i = in.next; i < in.pieces.size(); i++) {
    const lexeme &l = in.pieces[i];
    if (l.kind == LEXEME_OTHER || (l.kind == LEXEME_OPERATOR && in.textof(l) != "^"))
      return {};
  }
  unitvalue reciprocal = reciprocalof(have);
  if (conformable(db, have, want) || !conformable(db, &reciprocal, want))
    return {};
  std::string fraction = std::string(top) + "/" + std::string(bottom);
  std::string unit(rest);
  return "Hint: " + fraction + " " + unit + " is " + std::string(top) + "/(" + std::string(bottom) +
         " " + unit + "); for " + fraction + " of a " + unit + " write " + std::string(top) + "|" +
         std::string(bottom) + " " + unit + " or (" + fraction + ") " + unit;
}

std::string temperaturehint(const database &db, const char *havetext, const unitvalue *have,
                            const char *wanttext, const unitvalue *want) {
  if (!iskelvin(have) || !iskelvin(want))
    return {};
  reader in(havetext);
  std::string_view sign = in.take(LEXEME_OPERATOR, "-");
  if (sign.empty())
    sign = in.take(LEXEME_OPERATOR, "+");
  std::string_view digits = in.takenumber();
  if (digits.empty() || (!sign.empty() && in.pieces[0].start + 1 != in.pieces[1].start))
    return {};
  std::string_view number = in.text.substr(in.pieces[0].start,
                                           in.pieces[in.next - 1].start + digits.size() -
                                               in.pieces[0].start);
  std::string_view havename = in.take(LEXEME_NAME);
  if (havename.empty() || !in.done())
    return {};
  reader wantin(wanttext);
  std::string_view wantname = wantin.take(LEXEME_NAME);
  if (!wantin.done())
    wantname = {};
  std::string from = readingfunction(db, havename);
  std::string to = wantname.empty() ? std::string() : readingfunction(db, wantname);
  if (from == to)  // neither side has one, or there is nothing to convert
    return {};
  std::string hint = "Hint: for a temperature reading ";
  std::string reading = from + "(" + std::string(number) + ")";
  if (to.empty())
    return hint + "use " + reading;
  if (from.empty())
    return hint + "convert to " + to;
  return hint + "convert " + reading + " to " + to;
}

std::string sumhint(const session &sess, const char *havetext, const unitvalue *have,
                    const unitvalue *want) {
  if (conformable(sess.context->db, have, want))
    return {};
  reader in(havetext);
  std::vector<std::string> terms;
  while (!in.done()) {
    std::string_view number = in.takenumber();
    std::string_view name = in.take(LEXEME_NAME);
    if (number.empty() || name.empty())
      return {};
    unitvalue unit;
    if (!evaluatequietly(sess, name, &unit))
      return {};
    bool fits = conformable(sess.context->db, &unit, want);
    releaseunit(&unit);
    if (!fits)
      return {};
    terms.push_back(std::string(number) + " " + std::string(name));
  }
  if (terms.size() < 2)
    return {};
  std::string sum = terms[0];
  for (size_t i = 1; i < terms.size(); i++)
    sum += " + " + terms[i];
  return "Hint: " + std::string(havetext) + " is a product; for the sum type " + sum;
}

std::string conversionhint(const session &sess, const char *havetext, const unitvalue *have,
                           const char *wanttext, const unitvalue *want) {
  std::string hint = reciprocalhint(sess.context->db, havetext, have, want);
  if (hint.empty())
    hint = temperaturehint(sess.context->db, havetext, have, wanttext, want);
  if (hint.empty())
    hint = sumhint(sess, havetext, have, want);
  return hint;
}
