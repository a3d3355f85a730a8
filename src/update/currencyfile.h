// currencyfile.h: the currency units data file: writing its text from the
// rates, and finding the date of the rates in a file already written.
#pragma once

#include <string>
#include <string_view>

#include "update/ecbrates.h"

// The file holds this comment, followed by the YYYY-MM-DD reference date,
// once, on one of its first DATELINES lines (in practice the second).
const char *const DATEMARK = "# Rates of ";
const int DATELINES = 10;

// The whole data file for doc.  source says where the rates were read from,
// for the comment at the top.
std::string currencyunits(const ratesdocument &doc, const std::string &source);

// The date of the "# Rates of" line among the first DATELINES lines of text,
// or "" when none of them is such a line.
std::string ratesdate(std::string_view text);
