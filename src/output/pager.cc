// pager.cc: the stream for a long text: the pager when the terminal is too
// short for it, else standard output.
#include "output/pager.h"

#include <cerrno>
#include <cstring>

#include "common/alloc.h"
#include "env/platform.h"
#include "output/session.h"

FILE *openpager(const session &sess, int lines) {
  const char *pager = sess.pager;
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
