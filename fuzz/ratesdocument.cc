// ratesdocument.cc: libFuzzer harness for the currency updater's reading of
// a rate document.  An input is the downloaded document: it goes through
// the XML reader and the checks of the rates, and an accepted one is made
// into the currency units file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "update/currencyfile.h"
#include "update/ecbrates.h"
#include "update/fetch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The updater refuses a larger document before reading it.
  if (size > MAXDOCUMENT)
    return 0;
  std::string_view text(reinterpret_cast<const char *>(data), size);
  ratesdocument doc;
  std::string error;
  if (readrates(text, &doc, &error)) {
    std::string file = currencyunits(doc, "fuzz");
    if (ratesdate(file) != doc.date)
      __builtin_trap();              // the written file must name its own date
  }
  return 0;
}
