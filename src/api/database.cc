// database.cc: opening databases from data files, with or without the
// program's discovery, and the version and status texts.
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "api/capture.h"
#include "api/handles.h"
#include "algebra/unitvalue.h"
#include "core/settings.h"
#include "database/image.h"
#include "database/reader.h"
#include "env/discovery.h"
#include "output/numformat.h"

namespace {

// Reads files into a database of its own (under the loading lock).  The messages
// of the data files go to messages.  cached: through the image cache of the
// user's cache folder, which an unchanged reading maps instead.
quorvex_status loadfiles(const std::vector<std::string> &files, const std::string &rates,
                         bool processenvironment, bool cached, quorvex_database **database,
                         std::string *messages) {
  for (const std::string &file : files)
    if (!canopen(file.c_str())) {
      *messages += "cannot open units data file '" + file + "': " + strerror(errno) + "\n";
      return QUORVEX_FILE_ERROR;
    }
  std::unique_ptr<quorvex_database> d(new (std::nothrow) quorvex_database);
  if (!d)
    return QUORVEX_NO_MEMORY;
  d->tables.reset(new (std::nothrow) ::database);
  if (!d->tables)
    return QUORVEX_NO_MEMORY;
  // The lines of !message and the diagnostics go to the capture, in order.
  capture said;
  readcontext rc;
  rc.messages = said.stream() ? said.stream() : capture::discard();
  // Explicit files see an environment of their own, empty at first, as
  // the process's environment is read only for discovery.
  std::map<std::string, std::string> ownenvironment;
  rc.environment = processenvironment ? nullptr : &ownenvironment;
  int units = 0, prefixes = 0, functions = 0;
  FILE *errors = said.stream() ? said.stream() : capture::discard();
  int failed = 0;
  if (cached) {
    std::vector<char *> names;
    for (const std::string &file : files)
      names.push_back(const_cast<char *>(file.c_str()));
    names.push_back(nullptr);
    failed = readdatabase(*d->tables, rc, names.data(), errors, true, &units, &prefixes,
                          &functions);
  } else {
    for (const std::string &file : files) {
      int r = readunits(*d->tables, rc, file.c_str(), errors, &units, &prefixes, &functions, 0);
      if (r == ERR_FILEOPEN || r == ERR_NOMEMORY) {
        failed = r;
        break;
      }
    }
  }
  // An image hands its functions over to be made on first lookup, which
  // writes into the database: make them all now, since sessions on other
  // threads share it and only read it from here on.
  if (!failed)
    loadpendingfunctions(*d->tables);
  *messages += said.text();
  if (failed)
    return failed == ERR_NOMEMORY ? QUORVEX_NO_MEMORY : QUORVEX_FILE_ERROR;
  d->units = units;
  d->prefixes = prefixes;
  d->functions = functions;
  d->rates = rates;
  *database = d.release();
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

namespace {

quorvex_status openfiles(const char *const *files, size_t count, bool cached,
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
    status = loadfiles(names, "", false, cached, database, &said);
  } catch (...) {
    status = QUORVEX_NO_MEMORY;
  }
  return finish(status, said, messages);
}

}  // namespace

quorvex_status quorvex_database_open(const char *const *files, size_t count,
                                     quorvex_database **database, char **messages) {
  return openfiles(files, count, false, database, messages);
}

quorvex_status quorvex_database_open_cached(const char *const *files, size_t count,
                                            quorvex_database **database, char **messages) {
  return openfiles(files, count, true, database, messages);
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
      status = loadfiles(files, rates, true, true, database, &said);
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
