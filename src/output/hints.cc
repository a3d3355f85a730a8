// hints.cc: recognising the traps of a conversion from the typed texts and
// the values they reduce to.
#include "output/hints.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "algebra/reduce.h"
#include "algebra/tables.h"
#include "expr/grammar.h"

namespace {

// The bytes that end a name, as the lexer splits them.
const char *const NAMEENDS = ",~;+-*/|^() \t\n";

// The primitive unit that every temperature difference reduces to.
const char *const KELVIN = "K";

bool isdigitbyte(char c) {
  return c >= '0' && c <= '9';
}

void skipblanks(std::string_view text, size_t *pos) {
  while (*pos < text.size() && (text[*pos] == ' ' || text[*pos] == '\t'))
    (*pos)++;
}

// An unsigned decimal number at *pos, with an optional exponent; advances
// past it and returns its text, or "" when there is none.
std::string_view scannumber(std::string_view text, size_t *pos) {
  size_t start = *pos;
  size_t p = start;
  size_t digits = 0;
  while (p < text.size() && isdigitbyte(text[p])) {
    p++;
    digits++;
  }
  if (p < text.size() && text[p] == '.')
    for (p++; p < text.size() && isdigitbyte(text[p]); p++)
      digits++;
  if (digits == 0)
    return {};
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    size_t q = p + 1;
    if (q < text.size() && (text[q] == '+' || text[q] == '-'))
      q++;
    if (q < text.size() && isdigitbyte(text[q])) {
      while (q < text.size() && isdigitbyte(text[q]))
        q++;
      p = q;
    }
  }
  *pos = p;
  return text.substr(start, p - start);
}

// A name at *pos (it cannot begin with a digit or '.'); advances past it and
// returns it, or "" when there is none.
std::string_view scanname(std::string_view text, size_t *pos) {
  size_t start = *pos;
  if (start >= text.size() || isdigitbyte(text[start]) || text[start] == '.')
    return {};
  size_t p = start;
  while (p < text.size() && !strchr(NAMEENDS, text[p]))
    p++;
  *pos = p;
  return text.substr(start, p - start);
}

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
std::string readingfunction(std::string_view name) {
  std::string_view scale = name.substr(0, 3) == "deg" ? name.substr(3) : name;
  if (scale.empty())
    return {};
  std::string fn = "temp" + std::string(scale);
  return findfunction(fn) ? fn : std::string();
}

// The normalized value of a unit name; false when it does not parse.
bool evaluatename(std::string_view name, unitvalue *u) {
  std::string text(name);
  if (parseexpression(u, text.c_str(), nullptr, nullptr) || normalizeunit(u)) {
    releaseunit(u);
    return false;
  }
  return true;
}

}  // namespace

std::string reciprocalhint(const char *havetext, const unitvalue *have, const unitvalue *want) {
  std::string_view text = havetext;
  size_t pos = 0;
  skipblanks(text, &pos);
  std::string_view top = scannumber(text, &pos);
  skipblanks(text, &pos);
  if (top.empty() || pos >= text.size() || text[pos] != '/')
    return {};
  pos++;
  skipblanks(text, &pos);
  std::string_view bottom = scannumber(text, &pos);
  skipblanks(text, &pos);
  std::string_view rest = text.substr(pos);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
    rest.remove_suffix(1);
  // Only names and powers bind tighter than '/': anything else would make
  // the reading below wrong.
  if (bottom.empty() || rest.empty() || rest.find_first_of("+-*/|()~;,") != std::string_view::npos ||
      isdigitbyte(rest[0]) || rest[0] == '.')
    return {};
  unitvalue reciprocal = reciprocalof(have);
  if (conformable(have, want) || !conformable(&reciprocal, want))
    return {};
  std::string fraction = std::string(top) + "/" + std::string(bottom);
  std::string unit(rest);
  return "Hint: " + fraction + " " + unit + " is " + std::string(top) + "/(" + std::string(bottom) +
         " " + unit + "); for " + fraction + " of a " + unit + " write " + std::string(top) + "|" +
         std::string(bottom) + " " + unit + " or (" + fraction + ") " + unit;
}

std::string temperaturehint(const char *havetext, const unitvalue *have, const char *wanttext,
                            const unitvalue *want) {
  if (!iskelvin(have) || !iskelvin(want))
    return {};
  std::string_view text = havetext;
  size_t pos = 0;
  skipblanks(text, &pos);
  size_t signstart = pos;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
    pos++;
  if (scannumber(text, &pos).empty())
    return {};
  std::string_view number = text.substr(signstart, pos - signstart);
  skipblanks(text, &pos);
  std::string_view havename = scanname(text, &pos);
  skipblanks(text, &pos);
  if (havename.empty() || pos != text.size())
    return {};
  std::string_view wtext = wanttext;
  pos = 0;
  skipblanks(wtext, &pos);
  std::string_view wantname = scanname(wtext, &pos);
  skipblanks(wtext, &pos);
  if (pos != wtext.size())
    wantname = {};
  std::string from = readingfunction(havename);
  std::string to = wantname.empty() ? std::string() : readingfunction(wantname);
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

std::string sumhint(const char *havetext, const unitvalue *have, const unitvalue *want) {
  if (conformable(have, want))
    return {};
  std::string_view text = havetext;
  std::vector<std::string> terms;
  size_t pos = 0;
  skipblanks(text, &pos);
  while (pos < text.size()) {
    std::string_view number = scannumber(text, &pos);
    skipblanks(text, &pos);
    std::string_view name = scanname(text, &pos);
    skipblanks(text, &pos);
    if (number.empty() || name.empty())
      return {};
    unitvalue unit;
    if (!evaluatename(name, &unit))
      return {};
    bool fits = conformable(&unit, want);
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
  return "Hint: " + std::string(text) + " is a product; for the sum type " + sum;
}

std::string conversionhint(const char *havetext, const unitvalue *have, const char *wanttext,
                           const unitvalue *want) {
  std::string hint = reciprocalhint(havetext, have, want);
  if (hint.empty())
    hint = temperaturehint(havetext, have, wanttext, want);
  if (hint.empty())
    hint = sumhint(havetext, have, want);
  return hint;
}
