// hotpaths.cc: benchmarks of unit lookup, parsing, reduction and the
// conformable listing against the shipped units database.
#include <benchmark/benchmark.h>

#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "algebra/lookup.h"
#include "algebra/reduce.h"
#include "algebra/tables.h"
#include "database/reader.h"
#include "core/settings.h"
#include "expr/grammar.h"
#include "output/numformat.h"
#include "search/listing.h"

namespace {

void loaddatabase() {
  static bool loaded = false;
  if (loaded)
    return;
  loaded = true;
  setdefaults();
  setnumformat();
  readunits(QUORVEX_DATA, stderr, nullptr, nullptr, nullptr, 0);
}

void BM_lookup(benchmark::State &state) {
  loaddatabase();
  const char *names[] = {"inch", "inches", "kilometer", "ms", "gallons", "nosuchname"};
  std::string scratch;
  for (auto _ : state)
    for (const char *name : names)
      benchmark::DoNotOptimize(lookupunit(name, 1, scratch));
}
BENCHMARK(BM_lookup);

void BM_parse(benchmark::State &state) {
  loaddatabase();
  for (auto _ : state) {
    unitvalue u;
    parseexpression(&u, "2 btu + 450 ft lbf / (kg^2/s) 3 mi/hr", nullptr, nullptr);
    releaseunit(&u);
  }
}
BENCHMARK(BM_parse);

void BM_reduce(benchmark::State &state) {
  loaddatabase();
  for (auto _ : state) {
    unitvalue u;
    parseexpression(&u, "3 acre ft / gallon hour", nullptr, nullptr);
    normalizeunit(&u);
    releaseunit(&u);
  }
}
BENCHMARK(BM_reduce);

// A conformable listing reduces every unit of the database.
void BM_conformablelisting(benchmark::State &state) {
  loaddatabase();
  unitvalue length;
  parseexpression(&length, "m", nullptr, nullptr);
  normalizeunit(&length);
  // The listing goes to standard output; send it to /dev/null meanwhile.
  fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int devnull = open("/dev/null", O_WRONLY);
  dup2(devnull, STDOUT_FILENO);
  for (auto _ : state)
    tryallunits(&length, nullptr);
  fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(devnull);
  close(saved);
  releaseunit(&length);
}
BENCHMARK(BM_conformablelisting);

}  // namespace
