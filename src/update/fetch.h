// fetch.h: getting the rate document, from the network through curl or from
// a local file.
#pragma once

#include <cstddef>
#include <string>

// Where the daily euro reference rates are published.
const char *const DEFAULTURL = "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml";

// No rate document comes near this size; anything bigger is refused.
const size_t MAXDOCUMENT = 1 << 20;

// Seconds curl may take for the whole transfer and for the connection.
const int FETCHTIMEOUT = 60;
const int CONNECTTIMEOUT = 20;

// Runs curl to fetch url (http or https only) into *body.  Returns false with
// *error set when curl is missing, fails (its own message, such as the HTTP
// status, goes to standard error) or sends more than MAXDOCUMENT bytes.
bool download(const std::string &url, std::string *body, std::string *error);

// Reads the file path into *body; false with *error set when it cannot be
// read or holds more than MAXDOCUMENT bytes.
bool readdocument(const std::string &path, std::string *body, std::string *error);
