// currencynames.h: the names the currency file gives each known ISO 4217
// code besides the code itself.
#pragma once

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
