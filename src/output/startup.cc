// startup.cc: the first steps of a start-up and the reading of its files.
#include "output/startup.h"

#include <cstdlib>

#include "algebra/unitvalue.h"
#include "common/alloc.h"
#include "core/settings.h"
#include "database/reader.h"
#include "env/textwidth.h"
#include "output/numformat.h"
#include "output/session.h"

// Sets up a session's defaults and the process locale, then loads data files into a database. The
// order matters: LC_ALL must be in the environment before setuplocale, and the settings filled
// before setnumformat.
void startup(session &sess, const char *name, bool utf8) {
  setdefaults(sess.settings);
  progname = name;
  if (utf8)
    setenv("LC_ALL", "C.UTF-8", 0);
  setuplocale();
  setnumformat(sess.settings.number);
}

int readstartfiles(database &db, const char *const *files, FILE *errfile, int *units,
                   int *prefixes, int *functions) {
  int first = ERR_NONE;
  for (int i = 0; files[i]; i++) {
    int result = readunits(db, files[i], errfile, units, prefixes, functions);
    if (result != ERR_NONE && first == ERR_NONE)
      first = result;
    // Any other error is only remembered, so the files after it are still read.
    if (result == ERR_FILEOPEN || result == ERR_NOMEMORY)
      break;
  }
  return first;
}
