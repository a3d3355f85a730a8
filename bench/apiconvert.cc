// apiconvert.cc: conversions through the library's C API on a mix of
// realistic pairs, on one thread and on several sharing one database, each
// with its own session; and a compiled converter applied to an array.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "quorvex.h"

namespace {

// The database opens on the first call and every later call returns the same pointer. C++ runs a
// static local's initialiser once even when several benchmark threads arrive together, so they
// share one database without a lock here. A failed open ends the process, so callers never get a
// failure back.
quorvex_database *database() {
  static quorvex_database *db = [] {
    const char *files[] = {QUORVEX_DATA};
    quorvex_database *opened = nullptr;
    if (quorvex_database_open(files, 1, &opened, nullptr) != QUORVEX_OK) {
      fprintf(stderr, "cannot open %s\n", QUORVEX_DATA);
      exit(1);
    }
    return opened;
  }();
  return db;
}

const char *const PAIRS[][2] = {
    {"3 ft", "cm"},          {"60 mph", "km/hr"},     {"1 gallon", "liter"},
    {"2 acre ft", "m^3"},    {"100 btu", "kWh"},      {"5 lb", "kg"},
    {"1 lightyear", "km"},   {"32 psi", "kPa"},       {"2 cups", "tbsp"},
    {"9.81 m/s^2", "ft/s^2"}, {"tempF(98.6)", "tempC"}, {"1.8 m", "ft;in"},
};
const int NPAIRS = sizeof PAIRS / sizeof PAIRS[0];

// Each benchmark thread runs this whole function, so the session and the index are its own and
// only the database is shared.
void BM_convert(benchmark::State &state) {
  quorvex_session *s = quorvex_session_new(database());
  int i = 0;
  for (auto _ : state) {
    quorvex_result *r = nullptr;
    quorvex_convert(s, PAIRS[i][0], PAIRS[i][1], &r);
    benchmark::DoNotOptimize(r->factor);
    quorvex_result_free(r);
    // Wraps after the last of the 12 pairs: 11 becomes 0.
    i = (i + 1) % NPAIRS;
  }
  state.SetItemsProcessed(state.iterations());
  quorvex_session_free(s);
}
// Wall-clock time makes the four-thread rate show combined throughput.
BENCHMARK(BM_convert)->Threads(1)->Threads(4)->UseRealTime();

void BM_converterarray(benchmark::State &state) {
  quorvex_session *s = quorvex_session_new(database());
  quorvex_converter *c = nullptr;
  quorvex_converter_new(s, "ft", "cm", &c, nullptr);
  std::vector<double> column(1000, 3.0);
  for (auto _ : state) {
    // Input and output are one buffer, so each pass converts the previous results: 3 becomes
    // 91.44, then about 2787.
    quorvex_converter_apply_array(c, column.data(), column.data(), column.size());
    benchmark::DoNotOptimize(column.data());
  }
  // Counts numbers, not calls: 1000 per iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(column.size()));
  quorvex_converter_free(c);
  quorvex_session_free(s);
}
BENCHMARK(BM_converterarray);

}  // namespace

BENCHMARK_MAIN();
