// image.cc: libFuzzer harness for loading a database image.  An input is an
// image file; its checksum is set right first, so that mutations reach the
// checks of its structure rather than stopping at the checksum.  An image
// that passes is used the way a run uses one: every chain is walked, names
// are looked up, a unit is added (which may grow the index), and the
// functions it holds are defined.  Then the tables are emptied again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/lookup.h"
#include "algebra/tables.h"
#include "common/alloc.h"
#include "database/image.h"
#include "env/textwidth.h"
#include "output/numformat.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<unitentry *> added;  // units this harness put in the tables

// Empties the unit, prefix, list and function tables, freeing what the
// harness or the functions' definitions allocated.
void emptytables() {
  tablestate state = savetablestate();
  const uintptr_t low = 0x3e5a00000000ull, high = low + (1ull << 32);
  uintptr_t index = reinterpret_cast<uintptr_t>(state.index);
  if (state.index && (index < low || index >= high))
    free(state.index);  // grown by an insertion: the tables' own copy
  restoretablestate(tablestate{nullptr, 0, 0, 0, 0, nullptr, nullptr}, true);
  memset(utab, 0, sizeof utab);
  memset(ptab, 0, sizeof ptab);
  for (funcentry *&chain : ftab) {
    while (chain) {
      funcentry *next = chain->next;
      delete chain;
      chain = next;
    }
  }
  setpendingfunctions(nullptr, 0, nullptr);
  for (unitentry *e : added)
    delete e;
  added.clear();
}

size_t walk() {
  size_t total = 0;
  for (const unitentry *chain : utab)
    for (const unitentry *e = chain; e; e = e->next)
      total += strlen(e->name) + strlen(e->definition) + (e->file ? strlen(e->file) : 0);
  for (const prefixentry *chain : ptab)
    for (const prefixentry *e = chain; e; e = e->next)
      total += strlen(e->definition) + static_cast<size_t>(e->length);
  for (const unitlistentry *e = firstunitlist; e; e = e->next)
    total += strlen(e->name) + strlen(e->definition);
  return total;
}

}  // namespace

int LLVMFuzzerInitialize(int *, char ***) {
  progname = "quorvex";
  setenv("LC_ALL", "C.UTF-8", 0);
  setuplocale();
  // What an image replays goes nowhere; libFuzzer keeps its own stream.
  FILE *null = fopen("/dev/null", "w");
  if (!null) {
    perror("fuzz_image: /dev/null");
    exit(1);
  }
  stdout = null;
  stderr = null;
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int units = 0, prefixes = 0, functions = 0;
  if (loadimagebytes(reinterpret_cast<const char *>(data), size, true, &units, &prefixes,
                     &functions)) {
    volatile size_t seen = walk();
    (void)seen;
    std::string scratch;
    for (const char *name : {"m", "ft", "cm", "meters", "kilometer", "nosuchthing", "tempF"}) {
      findunit(name);
      findprefix(name);
      findunitlist(name);
      lookupunit(name, 1, scratch);
    }
    // A unit added after the image, as a definition typed at the prompt
    // would, probes the index for an empty slot and may grow it.
    unitentry *e = new unitentry{"fuzzaddedunit", "3 m", 0, nullptr, nullptr};
    added.push_back(e);
    insertunit(e);
    findunit("fuzzaddedunit");
    loadpendingfunctions();
  }
  emptytables();
  return 0;
}
