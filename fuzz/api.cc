// api.cc: libFuzzer harness for the library's C API.  An input is
// "have\nwant\nname=value\n...": the settings are applied to a fresh
// session, then have is converted to want and to its definition, listed
// when want is "?", and compiled into a converter applied to a few numbers.  Whatever the input,
// every call returns a record that keeps the API's promises; a broken
// promise aborts.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quorvex.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static quorvex_database *database;

static void require(bool promise, const char *what) {
  if (!promise) {
    fprintf(stderr, "broken promise: %s\n", what);
    abort();
  }
}

static void checkresult(quorvex_status status, const quorvex_result *r) {
  require(r != nullptr, "a result");
  require(r->status == status, "the status returned is the result's");
  require(r->lines && r->message && r->unknown_name && r->have_reduced && r->want_reduced,
          "no null text");
  require((status == QUORVEX_OK) == (*r->message == 0), "a message exactly for a failure");
  require(r->suggestion_count <= 3, "at most three suggestions");
  for (size_t i = 0; i < r->suggestion_count; i++)
    require(r->suggestions[i] != nullptr, "the suggestions counted are there");
  require(r->value_count == 0 || r->values != nullptr, "the values counted are there");
  require(memchr(r->lines, 0, r->lines_length) == nullptr || r->lines_length == 0 ||
              r->lines[r->lines_length] == 0,
          "lines end where their length says");
}

int LLVMFuzzerInitialize(int *, char ***) {
  const char *files[] = {getenv("QUORVEX_FUZZ_UNITS") ? getenv("QUORVEX_FUZZ_UNITS")
                                                      : QUORVEX_FUZZ_UNITSFILE};
  char *messages = nullptr;
  if (quorvex_database_open(files, 1, &database, &messages) != QUORVEX_OK) {
    fprintf(stderr, "cannot open %s: %s\n", files[0], messages ? messages : "");
    exit(1);
  }
  quorvex_string_free(messages);
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string input(reinterpret_cast<const char *>(data), size);
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = input.find('\n', start);
    parts.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  const std::string have = parts[0];
  const std::string want = parts.size() > 1 ? parts[1] : "";
  quorvex_session *s = quorvex_session_new(database);
  require(s != nullptr, "a session");
  // Lines after the first two: "name=value" settings, or runtime variables
  // when the name begins with '_' (":=" for a fixed value).
  for (size_t i = 2; i < parts.size() && i < 8; i++) {
    size_t equals = parts[i].find('=');
    if (equals == std::string::npos)
      continue;
    char *why = nullptr;
    std::string name = parts[i].substr(0, equals);
    std::string value = parts[i].substr(equals + 1);
    quorvex_status set;
    if (!name.empty() && name[0] == '_') {
      bool fixed = name.back() == ':';
      if (fixed)
        name.pop_back();
      set = quorvex_session_define(s, name.c_str(), value.c_str(), fixed, &why);
    } else {
      set = quorvex_session_set(s, name.c_str(), value.c_str(), &why);
    }
    require((set == QUORVEX_OK) == (why == nullptr), "a reason exactly for a refusal");
    quorvex_string_free(why);
  }
  quorvex_result *r = nullptr;
  checkresult(quorvex_convert(s, have.c_str(), want.c_str(), &r), r);
  quorvex_result_free(r);
  checkresult(quorvex_definition(s, have.c_str(), &r), r);
  quorvex_result_free(r);
  if (want == "?") {  // the conformable listing walks the whole database: only when asked
    quorvex_list *l = nullptr;
    quorvex_status listed = quorvex_conformable(s, have.c_str(), &l);
    require(l && l->status == listed && (l->count == 0 || (l->names && l->definitions)),
            "a listing");
    quorvex_list_free(l);
  }
  quorvex_converter *c = nullptr;
  quorvex_status made = quorvex_converter_new(s, have.c_str(), want.c_str(), &c, &r);
  checkresult(made, r);
  quorvex_result_free(r);
  require((made == QUORVEX_OK) == (c != nullptr), "a converter exactly on success");
  if (c) {
    double in[] = {0, 1, -2.5, 1e300, NAN};
    double out[5];
    quorvex_converter_apply_array(c, in, out, 5);
    double one;
    quorvex_converter_apply(c, 1, &one);
    require(std::isnan(one) ? std::isnan(out[1]) : one == out[1], "one number as in an array");
    quorvex_converter_free(c);
  }
  quorvex_session_free(s);
  return 0;
}
