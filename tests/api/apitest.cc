// apitest.cc: what the library's tests share.
#include "apitest.h"

// Opens the shipped data file once per process, on first use, and gives the tests sessions on it
// and results that free themselves.
quorvex_database *shippeddatabase() {
  // Initialising a static local is thread-safe, so threads arriving together wait for one open.
  static quorvex_database *db = [] {
    const char *files[] = {QUORVEX_DATAFILE};
    quorvex_database *opened = nullptr;
    char *messages = nullptr;
    quorvex_status status = quorvex_database_open(files, 1, &opened, &messages);
    EXPECT_EQ(QUORVEX_OK, status) << (messages ? messages : "");
    EXPECT_STREQ("", messages);
    quorvex_string_free(messages);
    return opened;
  }();
  return db;
}

sessionptr newsession() {
  return sessionptr(quorvex_session_new(shippeddatabase()));
}

resultptr convert(quorvex_session *s, const char *have, const char *want) {
  // Starts null, so the owner is empty if nothing is stored.
  quorvex_result *r = nullptr;
  quorvex_convert(s, have, want, &r);
  return resultptr(r);
}

std::string linesof(const quorvex_result *r) {
  return std::string(r->lines, r->lines_length);
}
