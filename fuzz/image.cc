// image.cc: libFuzzer harness for loading a database image.  An input is an
// image file; its checksum is set right first, so that mutations reach the
// checks of its structure rather than stopping at the checksum.  An image
// that passes is used the way a run uses one: every chain is walked, names
// are looked up, a unit is added (which may grow the index), and the
// functions it holds are defined.  The database goes with the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "algebra/context.h"
#include "algebra/database.h"
#include "algebra/lookup.h"
#include "algebra/tables.h"
#include "common/alloc.h"
#include "database/image.h"
#include "output/session.h"
#include "output/startup.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

session sess;  // the harness's settings, as the program's main has them

size_t walk(const database &db) {
  size_t total = 0;
  for (const unitentry *chain : db.utab)
    for (const unitentry *e = chain; e; e = e->next)
      total += strlen(e->name) + strlen(e->definition) + (e->file ? strlen(e->file) : 0);
  for (const prefixentry *chain : db.ptab)
    for (const prefixentry *e = chain; e; e = e->next)
      total += strlen(e->definition) + static_cast<size_t>(e->length);
  for (const unitlistentry *e = db.firstunitlist; e; e = e->next)
    total += strlen(e->name) + strlen(e->definition);
  return total;
}

}  // namespace

int LLVMFuzzerInitialize(int *, char ***) {
  startup(sess, "quorvex", true);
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
  // Each input gets a database of its own, freed with what it made.
  database db;
  int units = 0, prefixes = 0, functions = 0;
  if (loadimagebytes(db, reinterpret_cast<const char *>(data), size, true, &units, &prefixes,
                     &functions)) {
    volatile size_t seen = walk(db);
    (void)seen;
    std::string scratch;
    evalcontext ctx(db, lexersettings{});
    for (const char *name : {"m", "ft", "cm", "meters", "kilometer", "nosuchthing", "tempF"}) {
      findunit(db, name);
      findprefix(db, name);
      findunitlist(db, name);
      lookupunit(ctx, name, 1, scratch);
    }
    // A unit added after the image, as a definition typed at the prompt
    // would, probes the index for an empty slot and may grow it.
    insertunit(db, new unitentry{"fuzzaddedunit", "3 m", 0, nullptr, nullptr});
    findunit(db, "fuzzaddedunit");
    loadpendingfunctions(db);
  }
  return 0;
}
