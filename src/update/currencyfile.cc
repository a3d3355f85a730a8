// currencyfile.cc: the layout of the currency file: a comment block with
// the date and the source, the euro as the primitive unit of money, then
// one block per currency in code order.
#include "update/currencyfile.h"

#include <algorithm>
#include <vector>

#include "common/currency.h"

namespace {

// The comment block at the top.  The date line comes second and is the
// only line of the file that starts with DATEMARK.
const char *const preamble[] = {
    "#",
    "# Written by quorvex-update-currency, which replaces the whole file at",
    "# each update: keep units of your own in another file.",
    "#",
    "# Every code the bank publishes is a unit, and the euro is the primitive",
    "# unit of money; a rate says how many units of a currency one euro buys,",
    "# so each currency is 1|rate EUR.  The bank publishes the reference rates",
    "# for information only, once a day for the working day.",
    "#",
    "# Besides the codes, a currency has a name here only where the name means",
    "# one currency.  \"dollar\", \"peso\", \"krone\", \"krona\", \"franc\", \"rupee\",",
    "# \"won\" and \"leu\" each name several, so they are qualified",
    "# (\"usdollar\", \"canadiandollar\", \"swedishkrona\" ...); \"pound\" is the",
    "# mass, so the British pound is \"poundsterling\" or GBP.  \"cent\" is a",
    "# hundredth of an acre in the main database, so the hundredths of the",
    "# euro and the US dollar are \"eurocent\" and \"uscent\".",
};

// Comment text may not break the line: control characters become '?'.
std::string commentsafe(const std::string &text) {
  std::string out = text;
  for (char &c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = '?';
  return out;
}

// Characters, not bytes, so that the UTF-8 signs line up too.
size_t width(const std::string &text) {
  size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
      n++;
  return n;
}

// NAME, the definition from column 19 and the comment from column 41, with
// at least one space between fields however long they are.
void addline(std::string *out, const std::string &name, const std::string &definition,
             const std::string &comment) {
  std::string line = name;
  line.append(width(line) < 18 ? 18 - width(line) : 1, ' ');
  line += definition;
  if (!comment.empty()) {
    line.append(width(line) < 40 ? 40 - width(line) : 1, ' ');
    line += "# " + comment;
  }
  *out += line + "\n";
}

// The block of one currency: its code, then its names, its hundredth and
// (into the UTF-8 block) its sign.
void addcurrency(std::string *out, std::string *symbols, const std::string &code,
                 const std::string &definition, const std::string &comment) {
  const currencyinfo *info = findcurrency(code);
  *out += "\n";
  addline(out, code, definition, comment.empty() && info ? info->title : comment);
  if (!info)
    return;
  for (const char *name : info->names) {
    if (!name)
      break;
    addline(out, name, code, "");
  }
  if (info->minor)
    addline(out, info->minor, "1|100 " + code, "");
  if (info->symbol)
    addline(symbols, info->symbol, code, info->title);
}

}  // namespace

std::string currencyunits(const ratesdocument &doc, const std::string &source) {
  std::string out = "# currency.units: exchange rates for Quorvex, units of money in euros\n";
  out += DATEMARK + doc.date + "\n";
  out += "# Source: European Central Bank, euro foreign exchange reference rates,\n";
  out += "#   " + commentsafe(source) + "\n";
  for (const char *line : preamble)
    out += std::string(line) + "\n";

  std::vector<currencyrate> rates = doc.rates;
  std::sort(rates.begin(), rates.end(),
            [](const currencyrate &a, const currencyrate &b) { return a.code < b.code; });
  std::string symbols;               // the signs go together in one UTF-8 block
  addcurrency(&out, &symbols, "EUR", "!", "euro, the primitive unit of money");
  for (const auto &r : rates)
    addcurrency(&out, &symbols, r.code, "1|" + r.rate + " EUR", "");

  out += "\n# Currency signs, read only when the program runs in UTF-8.  \"$\" and\n";
  out += "# \"\u00a5\" are left out: each stands for several currencies.\n";
  out += "!utf8\n" + symbols + "!endutf8\n";
  return out;
}

std::string ratesdate(std::string_view text) {
  size_t pos = 0;
  for (int line = 0; line < DATELINES && pos < text.size(); line++) {
    size_t end = text.find('\n', pos);
    std::string_view current = text.substr(pos, end == std::string_view::npos ? end : end - pos);
    std::string_view mark = DATEMARK;
    if (current.substr(0, mark.size()) == mark) {
      std::string_view date = current.substr(mark.size());
      if (date.size() == 10)
        return std::string(date);
    }
    if (end == std::string_view::npos)
      break;
    pos = end + 1;
  }
  return "";
}
