// numformat.cc: libFuzzer harness for the numeric output format.  An input is
// the text given to -o or "set format="; when it is accepted, numbers are
// printed with it, and with the format rebuilt from its parts as the digits
// and exponential settings rebuild it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/alloc.h"
#include "core/settings.h"
#include "output/numformat.h"
#include "output/sink.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

FILE *devnull;
numberformat num;  // the format under test

const double VALUES[] = {1, 0, -1, 0.5, 1.0 / 3, 2.54, 123456789, 1e300, -1e-300, 5e-324,
                         INFINITY, NAN};

void printvalues() {
  outputsink out{devnull, nullptr};
  for (double value : VALUES) {
    int notinteger;
    round_to_displayed(num, 1, value, &notinteger);
    round_to_displayed(num, value, value, nullptr);
    out.number(value, num.format);
  }
}

}  // namespace

int LLVMFuzzerInitialize(int *, char ***) {
  progname = "quorvex";
  devnull = fopen("/dev/null", "w");
  if (!devnull) {
    perror("fuzz_numformat: /dev/null");
    exit(1);
  }
  // parsenumformat explains every refusal on stderr.  Only the stream is
  // replaced: libFuzzer and the sanitizers keep writing to descriptor 2.
  stderr = devnull;
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  settingsrecord settings;
  setdefaults(settings);
  free(num.format);
  free(num.formatflags);
  num = settings.number;  // the record takes over the empty flags text
  num.format = dupnstr(reinterpret_cast<const char *>(data), size, "(fuzz)");
  if (parsenumformat(num) == 0) {
    printvalues();
    // What "set digits" and "set exponential" do to an accepted format.
    setsignificantdigits(num, significantdigits(num));
    printvalues();
    setexponential(num, !num.exponential());
    printvalues();
  }
  return 0;
}
