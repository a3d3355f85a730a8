// database.cc: opening databases from data files, with or without the
// program's discovery, and the version and status texts.
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "api/capture.h"
#include "api/handles.h"
#include "algebra/unitvalue.h"
#include "core/runstate.h"
#include "core/settings.h"
#include "database/image.h"
#include "database/reader.h"
#include "env/discovery.h"
#include "output/numformat.h"

namespace {

// What the process has loaded into the engine's tables: the files, in
// order, and their counts.  The tables cannot be emptied, so a second
// content cannot be loaded beside or after the first.
struct loadedcontent {
  bool loaded = false;
  bool broken = false;  // a reading failed half-way: the tables are partial
  std::vector<std::string> files;
  quorvex_database counts;
};

loadedcontent &content() {
  static loadedcontent c;
  return c;
}

// Reads files into the engine (under the lock).  The messages of the data
// files go to messages.
quorvex_status loadfiles(const std::vector<std::string> &files, const std::string &rates,
                         bool processenvironment, quorvex_database **database,
                         std::string *messages) {
  loadedcontent &c = content();
  if (c.broken) {
    *messages += "an earlier reading of data files failed; no database can be loaded in this process\n";
    return QUORVEX_UNSUPPORTED;
  }
  if (c.loaded && c.files != files) {
    *messages += "another database is loaded; this version holds one database content per process\n";
    return QUORVEX_UNSUPPORTED;
  }
  if (!c.loaded) {
    for (const std::string &file : files)
      if (!canopen(file.c_str())) {
        *messages += "cannot open units data file '" + file + "': " + strerror(errno) + "\n";
        return QUORVEX_FILE_ERROR;
      }
    setdefaults();
    setnumformat();
    // The lines of !message and the diagnostics go to the capture, in order.
    currencyrates = rates;
    capture said;
    readermessages = said.stream() ? said.stream() : capture::discard();
    // Explicit files see an environment of their own, empty at first, as
    // the process's environment is read only for discovery.
    std::map<std::string, std::string> ownenvironment;
    readerenvironment = processenvironment ? nullptr : &ownenvironment;
    // The program's image cache stands in for the reading when it holds
    // an image of these files.
    std::vector<char *> names;
    for (const std::string &file : files)
      names.push_back(const_cast<char *>(file.c_str()));
    names.push_back(nullptr);
    int units = 0, prefixes = 0, functions = 0;
    int failed = readdatabase(names.data(), said.stream() ? said.stream() : stderr, &units,
                              &prefixes, &functions);
    readermessages = nullptr;
    readerenvironment = nullptr;
    *messages += said.text();
    if (failed) {
      c.broken = true;
      return failed == ERR_NOMEMORY ? QUORVEX_NO_MEMORY : QUORVEX_FILE_ERROR;
    }
    c.loaded = true;
    c.files = files;
    c.counts.units = units;
    c.counts.prefixes = prefixes;
    c.counts.functions = functions;
    c.counts.rates = rates;
  }
  quorvex_database *d = new (std::nothrow) quorvex_database(c.counts);
  if (!d)
    return QUORVEX_NO_MEMORY;
  *database = d;
  return QUORVEX_OK;
}

// Where an installed library finds the data files: share/units beside the
// library's own lib folder (lib or lib/<multiarch>), then the folder of the
// prefix it was configured for.
std::vector<std::string> installeddatadirs() {
  std::vector<std::string> dirs;
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(&quorvex_version), &info) && info.dli_fname) {
    std::string lib = info.dli_fname;
    size_t slash = lib.rfind('/');
    if (slash != std::string::npos) {
      std::string dir = lib.substr(0, slash);
      for (int up = 0; up < 2; up++) {
        size_t parent = dir.rfind('/');
        if (parent == std::string::npos)
          break;
        dir.resize(parent);
        dirs.push_back(dir + "/share/units");
      }
    }
  }
  dirs.push_back(QUORVEX_INSTALLED_DATADIR);
  return dirs;
}

quorvex_status finish(quorvex_status status, const std::string &said, char **messages) {
  if (messages)
    *messages = copytext(said);
  return status;
}

}  // namespace

extern "C" {

const char *quorvex_version(void) {
  return QUORVEX_LIBRARY_VERSION;
}

const char *quorvex_status_text(quorvex_status status) {
  switch (status) {
    case QUORVEX_OK: return "ok";
    case QUORVEX_UNKNOWN_UNIT: return "unknown unit";
    case QUORVEX_PARSE_ERROR: return "parse error";
    case QUORVEX_NOT_CONFORMABLE: return "not conformable";
    case QUORVEX_DOMAIN_ERROR: return "domain error";
    case QUORVEX_EVALUATION_ERROR: return "evaluation error";
    case QUORVEX_INVALID_ARGUMENT: return "invalid argument";
    case QUORVEX_FILE_ERROR: return "file error";
    case QUORVEX_NO_MEMORY: return "out of memory";
    case QUORVEX_UNSUPPORTED: return "unsupported";
  }
  return "unknown status";
}

quorvex_status quorvex_database_open(const char *const *files, size_t count,
                                     quorvex_database **database, char **messages) {
  if (messages)
    *messages = nullptr;
  if (database)
    *database = nullptr;
  if (!database || !files || count == 0 || count > MAXUNITSFILES)
    return finish(QUORVEX_INVALID_ARGUMENT, "one to 25 data files are required\n", messages);
  std::vector<std::string> names;
  for (size_t i = 0; i < count; i++) {
    if (!files[i] || !*files[i])
      return finish(QUORVEX_INVALID_ARGUMENT, "a data file name is null or empty\n", messages);
    names.push_back(files[i]);
  }
  std::string said;
  quorvex_status status;
  try {
    enginescope scope(nullptr);
    status = loadfiles(names, "", false, database, &said);
  } catch (...) {
    status = QUORVEX_NO_MEMORY;
  }
  return finish(status, said, messages);
}

quorvex_status quorvex_database_discover(quorvex_database **database, char **messages) {
  if (messages)
    *messages = nullptr;
  if (database)
    *database = nullptr;
  if (!database)
    return finish(QUORVEX_INVALID_ARGUMENT, "no place for the database handle\n", messages);
  std::string said;
  quorvex_status status;
  try {
    enginescope scope(nullptr);
    std::vector<std::string> files;
    std::string main = findunitsfile(SEARCH_QUIET);  // UNITSFILE
    for (const std::string &dir : installeddatadirs()) {
      if (!main.empty())
        break;
      std::string candidate = dir + "/" + UNITSFILE_NAME;
      if (canopen(candidate.c_str()))
        main = candidate;
    }
    if (main.empty()) {
      status = QUORVEX_FILE_ERROR;
      said = std::string("cannot find units file '") + UNITSFILE_NAME + "'\n";
    } else {
      files.push_back(main);
      std::string rates;
      std::string currency = findcurrencyfile();
      if (!currency.empty()) {
        files.push_back(currency);
        rates = currencyratesdate(currency.c_str());
        if (rates.empty())
          rates = "unknown date";
      }
      if (!homedir)
        homedir = findhome(&homeerror);
      if (!personalname)
        personalname = "unitdef.units";
      int exists;
      std::string personal = personalfile("MYUNITSFILE", personalname, 0, &exists);
      if (!personal.empty())
        files.push_back(personal);
      status = loadfiles(files, rates, true, database, &said);
    }
  } catch (...) {
    status = QUORVEX_NO_MEMORY;
  }
  return finish(status, said, messages);
}

void quorvex_database_close(quorvex_database *database) {
  delete database;
}

quorvex_status quorvex_database_counts(const quorvex_database *database, long *units,
                                       long *prefixes, long *functions) {
  if (!database)
    return QUORVEX_INVALID_ARGUMENT;
  if (units)
    *units = database->units;
  if (prefixes)
    *prefixes = database->prefixes;
  if (functions)
    *functions = database->functions;
  return QUORVEX_OK;
}

void quorvex_string_free(char *text) {
  free(text);
}

}  // extern "C"
