// currency.cc: the table of currency names, and the rate file's place.  A name goes in only when
// it means one currency: "dollar", "peso", "krone", "krona", "franc",
// "rupee", "won" and "leu" each name several, and "pound" is a mass.
#include "common/currency.h"

#include <cstdlib>

namespace {

// The "thaibaht" of the main database is the Thai unit of mass, so the baht
// has only its code here.  "PHP" is also read as peta-horsepower without
// this file; the currency file takes the name on purpose.
const currencyinfo currencies[] = {
    {"AUD", "Australian dollar", {"australiandollar"}, nullptr, nullptr},
    {"BGN", "Bulgarian lev", {"bulgarianlev", "lev", "leva"}, nullptr, nullptr},
    {"BRL", "Brazilian real", {"brazilianreal"}, nullptr, nullptr},
    {"CAD", "Canadian dollar", {"canadiandollar"}, nullptr, nullptr},
    {"CHF", "Swiss franc", {"swissfranc"}, nullptr, nullptr},
    {"CNY", "Chinese yuan renminbi", {"chineseyuan", "yuan", "renminbi"}, nullptr, nullptr},
    {"CZK", "Czech koruna", {"czechkoruna", "koruna"}, nullptr, nullptr},
    {"DKK", "Danish krone", {"danishkrone"}, nullptr, nullptr},
    {"EUR", "euro", {"euro"}, "\u20ac", "eurocent"},
    {"GBP", "pound sterling", {"poundsterling", "sterling"}, "\u00a3", nullptr},
    {"HKD", "Hong Kong dollar", {"hongkongdollar"}, nullptr, nullptr},
    {"HRK", "Croatian kuna", {"croatiankuna", "kuna"}, nullptr, nullptr},
    {"HUF", "Hungarian forint", {"hungarianforint", "forint"}, nullptr, nullptr},
    {"IDR", "Indonesian rupiah", {"indonesianrupiah", "rupiah"}, nullptr, nullptr},
    {"ILS", "Israeli new shekel", {"israelishekel", "newshekel"}, "\u20aa", nullptr},
    {"INR", "Indian rupee", {"indianrupee"}, "\u20b9", nullptr},
    {"ISK", "Icelandic krona", {"icelandickrona"}, nullptr, nullptr},
    {"JPY", "Japanese yen", {"japaneseyen", "yen"}, nullptr, nullptr},
    {"KRW", "South Korean won", {"southkoreanwon"}, nullptr, nullptr},
    {"MXN", "Mexican peso", {"mexicanpeso"}, nullptr, nullptr},
    {"MYR", "Malaysian ringgit", {"malaysianringgit", "ringgit"}, nullptr, nullptr},
    {"NOK", "Norwegian krone", {"norwegiankrone"}, nullptr, nullptr},
    {"NZD", "New Zealand dollar", {"newzealanddollar"}, nullptr, nullptr},
    {"PHP", "Philippine peso", {"philippinepeso"}, "\u20b1", nullptr},
    {"PLN", "Polish zloty", {"polishzloty", "zloty"}, "z\u0142", nullptr},
    {"RON", "Romanian leu", {"romanianleu"}, nullptr, nullptr},
    {"RUB", "Russian rouble", {"russianrouble", "russianruble"}, "\u20bd", nullptr},
    {"SEK", "Swedish krona", {"swedishkrona"}, nullptr, nullptr},
    {"SGD", "Singapore dollar", {"singaporedollar"}, nullptr, nullptr},
    {"THB", "Thai baht", {nullptr}, nullptr, nullptr},
    {"TRY", "Turkish lira", {"turkishlira"}, "\u20ba", nullptr},
    {"USD", "US dollar", {"usdollar"}, nullptr, "uscent"},
    {"ZAR", "South African rand", {"southafricanrand", "rand"}, nullptr, nullptr},
};

}  // namespace

const currencyinfo *findcurrency(std::string_view code) {
  for (const auto &c : currencies)
    if (code == c.code)
      return &c;
  return nullptr;
}

bool iscurrencyname(std::string_view name) {
  for (const auto &c : currencies) {
    if (name == c.code || (c.minor && name == c.minor) || (c.symbol && name == c.symbol))
      return true;
    for (const char *other : c.names) {
      if (!other)
        break;
      if (name == other)
        return true;
    }
  }
  return name == "EUR" || name == "euro" || name == "eurocent";
}

bool defaultcurrencypath(std::string *path, std::string *error) {
  const char *xdg = getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {
    *path = std::string(xdg) + "/quorvex/currency.units";
    return true;
  }
  const char *home = getenv("HOME");
  if (home && home[0]) {
    *path = std::string(home) + "/.local/share/quorvex/currency.units";
    return true;
  }
  *error = "neither XDG_DATA_HOME nor HOME is set, so there is no default place for the "
           "currency file: give one with --output";
  return false;
}
