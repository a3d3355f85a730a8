// session.cc: process-wide state of one run, the prompts and the log file.
#include "driver/session.h"

char *unitsfiles[MAXUNITSFILES + 2];

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include "common/alloc.h"
#include "database/reader.h"
#include "env/platform.h"
#include "env/textwidth.h"

char *getprogramname(const char *argv0) {
  const char *start = argv0;
  for (const char *p = argv0; *p; p++)
    if (*p == '/' || *p == '\\')
      start = p + 1;
  char *name = dupstr(start, "(getprogramname)");
  char *dot = strrchr(name, '.');
  if (dot && !strcasecmp(dot + 1, "exe"))
    *dot = 0;
  return name;
}

// Prompt texts built from the data file's prompt prefix; the plain and
// empty prompts are fixed texts.
static char *builthave = nullptr;
static char *builtwant = nullptr;

void setprompts(const session &sess, promptsrecord *prompts) {
  const char *promptprefix = sess.promptprefix;
  free(builthave);
  free(builtwant);
  builthave = builtwant = nullptr;
  if (sess.settings.run.quiet) {
    prompts->haveprompt = prompts->wantprompt = "";
  } else if (promptprefix) {
    size_t len = strlen(promptprefix);
    // The want prompt is indented by the prefix's display width, so that
    // both prompts end in the same column also when it has multibyte
    // characters.
    int width = strwidth(promptprefix);
    size_t indent = width < 0 ? len : static_cast<size_t>(width);
    builthave = static_cast<char *>(mustalloc(len + 11, "(setprompts)"));
    builtwant = static_cast<char *>(mustalloc(indent + 11, "(setprompts)"));
    strcpy(builthave, promptprefix);
    strcat(builthave, "You have: ");
    memset(builtwant, ' ', indent);
    strcpy(builtwant + indent, "You want: ");
    prompts->haveprompt = builthave;
    prompts->wantprompt = builtwant;
  } else {
    prompts->haveprompt = "You have: ";
    prompts->wantprompt = "You want: ";
  }
  prompts->havewidth = strwidth(prompts->haveprompt);
  prompts->wantwidth = strwidth(prompts->wantprompt);
}

// The session whose log openlog opened, for the exit handlers, which take
// no arguments; null when no log was opened.
static session *logged = nullptr;

// The log's descriptor, for the signal handler, which may only write(); -1
// when no log is open.
static volatile sig_atomic_t logdescriptor = -1;

// The first failed write of standard output or the log, reported at exit.
static int stdouterror = 0;
static int logerror = 0;

void flushoutput() {
  FILE *logfile = logged ? logged->log : nullptr;
  // The log first, at every prompt, so that it holds only whole records
  // and a broken pipe on standard output finds them all written.
  if (logfile && fflush(logfile) != 0 && !logerror)
    logerror = errno;
  // Standard output only before a read that would wait: a batch on a pipe
  // is then written in large blocks, while a person at a terminal sees
  // each answer at once.
  if (stdinwouldblock() && fflush(stdout) != 0 && !stdouterror)
    stdouterror = errno;
}

void closelog() {
  if (logged)
    closelog(*logged);
}

void closelog(session &sess) {
  FILE *logfile = sess.log;
  if (!logfile)
    return;
  putc('\n', logfile);
  int failed = ferror(logfile);
  int saved = errno;
  logdescriptor = -1;
  if (fclose(logfile) != 0 || failed) {
    if (!logerror)
      logerror = failed ? saved : errno;
  }
  sess.log = nullptr;
}

// The signal handler does only what is safe there: the log's records are
// written whole at every prompt, so it only ends the log with its newline,
// removes a cache file left half written, then lets the signal end the
// process.
void handlesignal(int sig) {
  removetemporaryfile();
  int fd = logdescriptor;
  if (fd >= 0) {
    ssize_t written = write(fd, "\n", 1);
    (void)written;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void installsignalhandlers() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
    signal(sig, handlesignal);
}

void checkoutput() {
  if (fflush(stdout) != 0 && !stdouterror)
    stdouterror = errno;
  if (ferror(stdout) && !stdouterror)
    stdouterror = EIO;
  if (stdouterror)
    printmessage(stderr, "%s: error writing standard output: %s\n", progname, strerror(stdouterror));
  if (logerror)
    printmessage(stderr, "%s: error writing log file '%s': %s\n", progname,
                 logged ? logged->settings.run.log : "", strerror(logerror));
  if (stdouterror || logerror)
    _exit(1);
}

void openlog(session &sess) {
  if (!sess.interactive) {
    printmessage(stderr, "Log file '%s' ignored in non-interactive mode.\n", sess.settings.run.log);
    return;
  }
  FILE *logfile = openforappend(sess.settings.run.log);
  if (!logfile) {
    int saved = errno;
    printmessage(stderr, "%s: cannot write to log file '%s'.  %s\n", progname,
                 sess.settings.run.log, strerror(saved));
    exit(1);
  }
  sess.log = logfile;
  logged = &sess;
  logdescriptor = fileno(logfile);
  // Whole records, written at every prompt (flushoutput), so that a signal
  // never finds half of one written.
  setvbuf(logfile, nullptr, _IOFBF, 1 << 16);
  time_t now = time(nullptr);
  fprintf(logfile, "### Log started %s \n", ctime(&now));
  flushoutput();
  atexit(closelog);
}
