// ecbrates.h: the euro reference rates as the updater keeps them, and the
// reader that takes them from the central bank's XML document and checks them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One published rate: how many units of the currency one euro buys.
struct currencyrate {
  std::string code;                  // three upper-case letters, "USD"
  std::string rate;                  // the decimal as published, leading zeros removed
};

struct ratesdocument {
  std::string date;                  // the reference date, YYYY-MM-DD
  std::vector<currencyrate> rates;   // in the order of the document; never EUR
  std::vector<std::string> skipped;  // codes of the document that are not ISO 4217 codes
};

// A document with fewer rates than this is taken to be damaged or not the
// daily reference rates at all (about thirty currencies are published).
const size_t MINRATES = 20;

// Reads the rates from an ECB reference-rate document: root element
// gesmes:Envelope, one Cube element with a time attribute, and inside it one
// Cube element with currency and rate attributes per currency.  Returns false
// with *error set when the text is not such a document or any date, code or
// rate in it is not valid.  A well-formed code that ISO 4217 does not list
// (a unit name such as BTU, say) is left out and named in skipped.
bool readrates(std::string_view text, ratesdocument *doc, std::string *error);
