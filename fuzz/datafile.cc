// datafile.cc: libFuzzer harness for the data-file reader.  An input holds up
// to three files, each ending at a line "#next": main.units, a.units and
// b.units in a private folder, so that "!include a.units" reads the second.
// The reader's messages go to a memory stream.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <sanitizer/common_interface_defs.h>

#include "common/alloc.h"
#include "database/reader.h"
#include "env/textwidth.h"
#include "output/numformat.h"
#include "algebra/database.h"
#include "output/session.h"
#include "output/startup.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

session sess;  // the harness's settings, as the program's main has them

const char *const FILENAMES[] = {"main.units", "a.units", "b.units"};
const int NFILES = 3;
const std::string_view SEPARATOR = "#next\n";

std::string folder;
std::string paths[NFILES];

void removefiles() {
  for (const std::string &path : paths)
    unlink(path.c_str());
  rmdir(folder.c_str());
}

void writefile(const std::string &path, std::string_view text) {
  FILE *file = fopen(path.c_str(), "wb");
  if (!file || fwrite(text.data(), 1, text.size(), file) != text.size() || fclose(file)) {
    perror(path.c_str());
    abort();
  }
}

}  // namespace

int LLVMFuzzerInitialize(int *, char ***) {
  startup(sess, "quorvex", true);
  char name[] = "/tmp/quorvex-datafile-XXXXXX";
  if (!mkdtemp(name)) {
    perror("fuzz_datafile: mkdtemp");
    exit(1);
  }
  folder = name;
  for (int i = 0; i < NFILES; i++)
    paths[i] = folder + "/" + FILENAMES[i];
  atexit(removefiles);
  __sanitizer_set_death_callback(removefiles);
  // !message prints to stdout.
  if (!freopen("/dev/null", "w", stdout)) {
    perror("fuzz_datafile: /dev/null");
    exit(1);
  }
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view rest(reinterpret_cast<const char *>(data), size);
  for (int i = 0; i < NFILES; i++) {
    size_t end = std::string_view::npos;
    if (i < NFILES - 1) {
      if (rest.substr(0, SEPARATOR.size()) == SEPARATOR)
        end = 0;
      else if ((end = rest.find("\n" + std::string(SEPARATOR))) != std::string_view::npos)
        end++;  // the file keeps its last newline
    }
    writefile(paths[i], rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + SEPARATOR.size());
  }
  char *messages = nullptr;
  size_t length = 0;
  FILE *errfile = open_memstream(&messages, &length);
  int units = 0;
  int prefixes = 0;
  int functions = 0;
  database db;  // each input reads into empty tables
  readcontext rc;
  rc.check = 1;  // the redefinition messages too
  readunits(db, rc, paths[0].c_str(), errfile, &units, &prefixes, &functions, 0);
  fclose(errfile);
  free(messages);
  return 0;
}
