// parallel_test.cc: threads converting at once through one shared database,
// each with a session of its own, give exactly the answers of one thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "apitest.h"

namespace {

// What one conversion answered: enough to tell any difference.
struct answer {
  int status;
  double factor;
  std::string lines;
  std::string message;

  bool operator==(const answer &o) const {
    return status == o.status &&
           (factor == o.factor || (std::isnan(factor) && std::isnan(o.factor))) &&
           lines == o.lines && message == o.message;
  }
};

answer ask(quorvex_session *s, const char *have, const char *want) {
  resultptr r = convert(s, have, want);
  if (!r)
    return {-1, NAN, "", "no result"};
  return {r->status, r->factor, linesof(r.get()), r->message ? r->message : ""};
}

// Plain units, sums, prefixes and plurals, functions both ways, tables,
// unit lists, definitions, '_', and failures of every kind (an unknown name
// computes suggestions, which walks the whole database).
const char *const PAIRS[][2] = {
    {"3 ft", "cm"},
    {"60 mph", "km/hr"},
    {"2 btu + 450 ft lbf", "J"},
    {"kWh / (100 km)", "N"},
    {"3 acre ft / gallon hour", "m^3/s"},
    {"tempF(75)", "tempC"},
    {"300 K", "tempF"},
    {"~tempC", ""},
    {"1.75 m", "ft;in"},
    {"acre", ""},
    {"2 _", "m"},
    {"sqrt(acre)", "ft"},
    {"wombatz", "m"},
    {"3 ft", "kg"},
    {"3 ft +", "m"},
    {"kilomiles", "lightyears"},
    {"1|3 cup", "ml"},
    {"ln(-1)", ""},
    {"hms", ""},
    {"1e308 m * 1e308 m", "m^2"},
};
const size_t NPAIRS = sizeof PAIRS / sizeof PAIRS[0];

TEST(parallel, eightthreadsononedatabaseanswerasonethread) {
  // The answers of one thread, in order, from a fresh session: '_' carries
  // from one conversion to the next, so each thread asks in the same order.
  std::vector<answer> expected;
  {
    sessionptr s = newsession();
    for (const auto &pair : PAIRS)
      expected.push_back(ask(s.get(), pair[0], pair[1]));
  }
  ASSERT_EQ(QUORVEX_OK, expected[0].status);

  // A converter through a function, shared by every thread.
  sessionptr owner = newsession();
  quorvex_converter *fahrenheit = nullptr;
  ASSERT_EQ(QUORVEX_OK, quorvex_converter_new(owner.get(), "tempF", "tempC", &fahrenheit, nullptr));
  double boiling = 0;
  ASSERT_EQ(QUORVEX_OK, quorvex_converter_apply(fahrenheit, 212, &boiling));

  const int THREADS = 8;
  const int ROUNDS = 15;
  std::vector<std::string> wrong(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; t++)
    threads.emplace_back([&, t] {
      for (int round = 0; round < ROUNDS; round++) {
        sessionptr s = newsession();
        for (size_t i = 0; i < NPAIRS; i++) {
          answer got = ask(s.get(), PAIRS[i][0], PAIRS[i][1]);
          if (!(got == expected[i]) && wrong[t].empty())
            wrong[t] = std::string(PAIRS[i][0]) + " -> " + PAIRS[i][1] + ": " + got.lines;
          double x = 0;
          if (quorvex_converter_apply(fahrenheit, 212, &x) != QUORVEX_OK || x != boiling)
            wrong[t] = "the shared converter";
        }
      }
    });
  for (std::thread &t : threads)
    t.join();
  quorvex_converter_free(fahrenheit);
  for (int t = 0; t < THREADS; t++)
    EXPECT_EQ("", wrong[t]) << "thread " << t;
}

}  // namespace
