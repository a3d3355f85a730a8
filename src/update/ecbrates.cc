// ecbrates.cc: finding the date and the rates in the reference-rate
// document's tree of Cube elements, and checking each of them.
#include "update/ecbrates.h"

#include <set>

#include "update/isocodes.h"
#include "update/xmlreader.h"

namespace {

// Turns the XML text into a ratesdocument in two passes. walk first goes through the whole tree,
// collecting the dated Cube elements and refusing misplaced ones; readrates then insists on
// exactly one and checks its children in document order. The first problem ends the reading with a
// message, usually carrying the line number. doc is filled along the way, so its contents count
// only when readrates returns true.
bool isdigit09(char c) {
  return c >= '0' && c <= '9';
}

bool validdate(const std::string &date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-')
    return false;
  // The digits are checked before std::stoi, which throws on text that does not start with a
  // number.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!isdigit09(date[i]))
      return false;
  int year = std::stoi(date.substr(0, 4));
  int month = std::stoi(date.substr(5, 2));
  int day = std::stoi(date.substr(8, 2));
  static const int monthdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12)
    return false;
  // 2000 is a leap year and 1900 is not. So 2024-02-29 passes with last = 29, while 2023-02-29
  // fails with last = 28.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = monthdays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day >= 1 && day <= last;
}

bool validcode(const std::string &code) {
  if (code.size() != 3)
    return false;
  for (char c : code)
    if (c < 'A' || c > 'Z')
      return false;
  return true;
}

// Accepts digits with an optional fraction ("1.0773", "167.75") that are
// not all zeros, and sets *out to them without leading zeros.  Exponents,
// signs and blanks are refused: the bank never writes them, so they mean
// damage.  The length bound keeps the number well inside a double.
bool normalrate(const std::string &text, std::string *out) {
  // Compared with the text as received, so leading zeros and the point count too.
  const size_t MAXRATELENGTH = 24;
  size_t i = 0, intdigits = 0, fracdigits = 0;
  bool nonzero = false;
  for (; i < text.size() && isdigit09(text[i]); i++, intdigits++)
    nonzero |= text[i] != '0';
  if (i < text.size() && text[i] == '.')
    for (i++; i < text.size() && isdigit09(text[i]); i++, fracdigits++)
      nonzero |= text[i] != '0';
  bool fractionok = text.find('.') == std::string::npos || fracdigits > 0;
  // i stops at the first character that does not fit, so "1.2.3" and "1e5" fail because i falls
  // short of the end. ".5" fails for want of integer digits, "5." for want of fraction digits.
  if (i != text.size() || intdigits == 0 || !fractionok || !nonzero || text.size() > MAXRATELENGTH)
    return false;
  size_t skip = 0;
  // The last integer digit stays even when it is zero: "007.50" becomes "7.50" and "0.85" is
  // unchanged.
  while (skip + 1 < intdigits && text[skip] == '0')
    skip++;
  *out = text.substr(skip);
  return true;
}

std::string at(const xmlelement &element, const std::string &what) {
  return "line " + std::to_string(element.line) + ": " + what;
}

// The pointers lead into the element tree, which must outlive this struct unchanged.
struct cubewalk {
  std::vector<const xmlelement *> dated;  // the Cube elements with a time attribute
  std::string error;
};

// Finds the dated Cube elements below element and checks that every Cube
// carrying a rate sits directly inside one of them.
void walk(const xmlelement &element, bool indated, cubewalk *w) {
  for (const auto &child : element.children) {
    // Also ends the loop after a nested call has failed, so the first error is the one reported.
    if (!w->error.empty())
      return;
    bool dated = false;
    if (child.name == "Cube") {
      bool rated = findattribute(child, "currency") || findattribute(child, "rate");
      if (findattribute(child, "time")) {
        if (indated || rated) {
          w->error = at(child, "a Cube with a time attribute inside another dated Cube or beside a rate");
          return;
        }
        dated = true;
        w->dated.push_back(&child);
      } else if (rated && !(indated && element.name == "Cube")) {
        w->error = at(child, "a Cube with a rate outside the Cube that gives the date");
        return;
      }
    }
    // Once set, the flag holds for every level below, so a second time attribute is caught at any
    // depth.
    walk(child, indated || dated, w);
  }
}

}  // namespace

bool readrates(std::string_view text, ratesdocument *doc, std::string *error) {
  xmlelement root;
  if (!readxml(text, &root, error))
    return false;
  if (root.name != "gesmes:Envelope") {
    *error = "the root element is <" + root.name + ">, not <gesmes:Envelope>: this is not a reference-rate document";
    return false;
  }
  // root stays alive to the end of this function, which keeps the collected pointers valid.
  cubewalk w;
  walk(root, false, &w);
  if (!w.error.empty()) {
    *error = w.error;
    return false;
  }
  if (w.dated.empty()) {
    *error = "no Cube element with a time attribute, which gives the date of the rates";
    return false;
  }
  if (w.dated.size() > 1) {
    *error = "dated Cube elements on lines " + std::to_string(w.dated[0]->line) + " and " +
             std::to_string(w.dated[1]->line) + ": the document holds more than one day of rates";
    return false;
  }
  const xmlelement &day = *w.dated[0];
  // Safe to dereference: walk collects only elements on which it found a time attribute.
  doc->date = *findattribute(day, "time");
  if (!validdate(doc->date)) {
    *error = at(day, "the date '" + doc->date + "' is not a valid YYYY-MM-DD date");
    return false;
  }
  // Clears what an earlier reading may have left in doc.
  doc->rates.clear();
  doc->skipped.clear();
  std::set<std::string> seen;
  for (const auto &cube : day.children) {
    if (cube.name != "Cube")
      continue;
    const std::string *code = findattribute(cube, "currency");
    const std::string *rate = findattribute(cube, "rate");
    if (!code || !rate) {
      *error = at(cube, "a Cube inside the dated Cube needs both a currency and a rate attribute");
      return false;
    }
    if (!validcode(*code)) {
      *error = at(cube, "the currency code '" + *code + "' is not three upper-case letters");
      return false;
    }
    // currencyunits writes EUR itself as the primitive unit, so a rate here would define it twice.
    if (*code == "EUR") {
      *error = at(cube, "a rate for EUR, the euro itself");
      return false;
    }
    // insert reports false for a code already present; codes that end up in skipped are held to
    // this too.
    if (!seen.insert(*code).second) {
      *error = at(cube, "a second rate for " + *code);
      return false;
    }
    currencyrate entry;
    entry.code = *code;
    // Comes before the ISO 4217 test, so a malformed rate fails the document even for a code that
    // would be skipped.
    if (!normalrate(*rate, &entry.rate)) {
      *error = at(cube, "the rate '" + *rate + "' of " + *code + " is not a positive decimal number");
      return false;
    }
    if (!isiso4217(entry.code))
      doc->skipped.push_back(entry.code);
    else
      doc->rates.push_back(entry);
  }
  // Skipped codes do not count: 25 entries with 6 skipped leave 19, which is too few.
  if (doc->rates.size() < MINRATES) {
    *error = "only " + std::to_string(doc->rates.size()) + " rates where at least " +
             std::to_string(MINRATES) + " are expected";
    return false;
  }
  return true;
}
