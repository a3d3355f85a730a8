// currency.h: the currencies of the exchange-rate file: the names it gives
// each known ISO 4217 code besides the code, and where the file lives.  The
// updater writes the file from them; the converter reads it and knows the
// names when the rates are missing.
#pragma once

#include <string>
#include <string_view>

// What the file says about one currency.  Every name here has been checked
// against the main units database: none of them is defined there.
struct currencyinfo {
  const char *code;                  // "USD"
  const char *title;                 // the English name, for the comment
  const char *names[4];              // other ASCII names, ending at the first null
  const char *symbol;                // a sign in UTF-8 that means only this currency, or null
  const char *minor;                 // the name of its hundredth, or null
};

// The table entry for code, or null for a code the table does not know;
// such a code still becomes a unit, with no other names.
const currencyinfo *findcurrency(std::string_view code);

// True when name is a code or another name of a currency in the table.
bool iscurrencyname(std::string_view name);

// $XDG_DATA_HOME/quorvex/currency.units, or $HOME/.local/share/quorvex/
// currency.units when XDG_DATA_HOME is unset, empty or not an absolute path.
// Returns false with *error set when neither variable gives a place.
bool defaultcurrencypath(std::string *path, std::string *error);
