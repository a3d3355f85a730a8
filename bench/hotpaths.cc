// hotpaths.cc: micro-benchmarks of the hot paths against one units database:
// reading it, name lookup, parsing with reduction, the conformable listing
// and the database check.
//
// The database is the shipped one unless QUORVEX_BENCH_UNITS names another
// file (a synthetic one from gendb.py, say).  The tables are process-wide and
// only grow, so the process reads the database once, and the reading
// benchmark measures a fresh read in a forked child each time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "algebra/lookup.h"
#include "algebra/reduce.h"
#include "algebra/tables.h"
#include "core/settings.h"
#include "output/session.h"
#include "database/reader.h"
#include "env/textwidth.h"
#include "expr/grammar.h"
#include "output/numformat.h"
#include "output/startup.h"
#include "output/sink.h"
#include "search/check.h"
#include "search/listing.h"
#include "algebra/database.h"

namespace {

const char *unitsfile() {
  const char *env = getenv("QUORVEX_BENCH_UNITS");
  return env && *env ? env : QUORVEX_DATA;
}

bool loaded = false;
int unitcount = 0;
session sess;  // the benchmarks' session, as the program's main has one
database tables;
evalcontext context{tables, lexersettings{}};

// The settings and locale that the program sets up before reading.
void setup() {
  startup(sess, "quorvex");
  sess.context = &context;
}

void loaddatabase() {
  if (loaded)
    return;
  loaded = true;
  setup();
  int prefixes = 0;
  int functions = 0;
  const char *files[] = {unitsfile(), nullptr};
  if (readstartfiles(tables, files, stderr, &unitcount, &prefixes, &functions) != 0) {
    fprintf(stderr, "hotpaths: cannot read '%s' cleanly\n", unitsfile());
    exit(1);
  }
}

double seconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Standard output goes to /dev/null while one of these lives.
struct quietstdout {
  int saved;
  quietstdout() {
    fflush(stdout);
    saved = dup(STDOUT_FILENO);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    close(devnull);
  }
  ~quietstdout() {
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
};

// What a reading child sends back.
struct readreport {
  double elapsed;  // seconds spent in readunits
  int units;
  int result;
};

// A fresh read of the whole file, as at start-up: each child starts from
// empty tables, times readunits and sends the time back through a pipe.
void BM_readunits(benchmark::State &state) {
  if (loaded) {
    state.SkipWithError("the database was already read in this process");
    return;
  }
  setup();
  int units = 0;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe failed");
      return;
    }
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      readreport report = {};
      double start = seconds();
      database fresh;
      report.result = readunits(fresh, unitsfile(), stderr, &report.units, nullptr, nullptr);
      report.elapsed = seconds() - start;
      _exit(write(fds[1], &report, sizeof report) == sizeof report ? 0 : 1);
    }
    close(fds[1]);
    readreport report = {};
    ssize_t got = child > 0 ? read(fds[0], &report, sizeof report) : -1;
    close(fds[0]);
    int status = 0;
    if (child > 0)
      waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof report) || report.result != 0) {
      state.SkipWithError("reading the units file failed");
      return;
    }
    state.SetIterationTime(report.elapsed);
    units = report.units;
  }
  state.counters["units"] = units;
  state.SetItemsProcessed(state.iterations() * units);
}
BENCHMARK(BM_readunits)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each call resolves a handful of names of one kind; the time is per name.
void BM_lookup(benchmark::State &state, std::vector<const char *> names, bool found) {
  loaddatabase();
  std::string scratch;
  for (const char *name : names)
    if ((lookupunit(context, name, 1, scratch) != nullptr) != found) {
      state.SkipWithError((std::string(name) + (found ? " is unknown" : " is known")).c_str());
      return;
    }
  for (auto _ : state)
    for (const char *name : names)
      benchmark::DoNotOptimize(lookupunit(context, name, 1, scratch));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK_CAPTURE(BM_lookup, exact, {"inch", "foot", "gallon", "btu", "mph"}, true);
BENCHMARK_CAPTURE(BM_lookup, plural, {"inches", "gallons", "miles", "hours", "pounds"}, true);
BENCHMARK_CAPTURE(BM_lookup, prefixed, {"kilometer", "ms", "megajoule", "microinch", "kWh"}, true);
BENCHMARK_CAPTURE(BM_lookup, unknown, {"nosuchname", "qqq", "xyzzies", "kilofrob"}, false);

// One typed expression, parsed and reduced to primitive units.
void BM_parsereduce(benchmark::State &state, const char *text) {
  loaddatabase();
  unitvalue u;
  if (parseexpression(context, &u, text, nullptr, nullptr) != 0 ||
      normalizeunit(context, &u) != 0) {
    state.SkipWithError((std::string("cannot reduce ") + text).c_str());
    return;
  }
  releaseunit(&u);
  for (auto _ : state) {
    parseexpression(context, &u, text, nullptr, nullptr);
    normalizeunit(context, &u);
    releaseunit(&u);
  }
}
BENCHMARK_CAPTURE(BM_parsereduce, footinches, "3 ft + 7 inches");
BENCHMARK_CAPTURE(BM_parsereduce, speed, "60 mph");
BENCHMARK_CAPTURE(BM_parsereduce, energy, "2 btu + 450 ft lbf");
BENCHMARK_CAPTURE(BM_parsereduce, compound, "3 acre ft / gallon hour");
BENCHMARK_CAPTURE(BM_parsereduce, prefixed, "kWh / (100 km)");
BENCHMARK_CAPTURE(BM_parsereduce, function, "tempF(75)");

// The "?" answer for a length: every unit of the database is reduced.
void BM_conformable(benchmark::State &state) {
  loaddatabase();
  unitvalue length;
  parseexpression(context, &length, "m", nullptr, nullptr);
  normalizeunit(context, &length);
  {
    quietstdout quiet;
    for (auto _ : state)
      tryallunits(sess, &length, nullptr);
  }
  releaseunit(&length);
  state.counters["units"] = unitcount;
  state.SetItemsProcessed(state.iterations() * unitcount);
}
BENCHMARK(BM_conformable)->Unit(benchmark::kMillisecond);

// The whole database check, its report thrown away.
void BM_check(benchmark::State &state) {
  loaddatabase();
  FILE *devnull = fopen("/dev/null", "w");
  outputsink sink{devnull, nullptr};
  for (auto _ : state)
    checkunits(sess, sink, 0);
  fclose(devnull);
  state.counters["units"] = unitcount;
  state.SetItemsProcessed(state.iterations() * unitcount);
}
BENCHMARK(BM_check)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::AddCustomContext("units file", unitsfile());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
