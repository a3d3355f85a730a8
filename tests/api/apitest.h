// apitest.h: what the library's tests share: one database of the shipped
// data file per process (reading it once keeps the tests quick), a session
// per test, and owners that free results and lists.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "quorvex.h"

// The database of data/definitions.units, opened at first use.
quorvex_database *shippeddatabase();

struct resultfree {
  void operator()(quorvex_result *r) const { quorvex_result_free(r); }
};
using resultptr = std::unique_ptr<quorvex_result, resultfree>;

struct listfree {
  void operator()(quorvex_list *l) const { quorvex_list_free(l); }
};
using listptr = std::unique_ptr<quorvex_list, listfree>;

struct sessionfree {
  void operator()(quorvex_session *s) const { quorvex_session_free(s); }
};
using sessionptr = std::unique_ptr<quorvex_session, sessionfree>;

// A new session on the shipped database.
sessionptr newsession();

// quorvex_convert with the result owned.
resultptr convert(quorvex_session *s, const char *have, const char *want);

// The lines of a result as a string.
std::string linesof(const quorvex_result *r);
