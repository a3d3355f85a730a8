// pager.cc: the stream for a long text: the pager when the terminal is too
// short for it, else standard output.
#include "output/pager.h"

#include <cerrno>
#include <cstring>

#include "common/alloc.h"
#include "core/runstate.h"
#include "env/platform.h"

FILE *openpager(int lines) {
  if (stdoutisatty() && consolerows() < lines) {
    fflush(stdout);  // what was printed already comes before the pager's text
    FILE *pipe = popen(pager, "w");
    if (pipe)
      return pipe;
    int err = errno;
    fprintf(stderr, "%s: can't run pager '%s--'", progname, pager);
    fprintf(stderr, "%s\n", strerror(err));
  }
  return stdout;
}

void closepager(FILE *out) {
  if (out != stdout)
    pclose(out);
}
