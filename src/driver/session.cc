// session.cc: process-wide state of one run, the prompts and the log file.
#include "driver/session.h"

char *unitsfiles[MAXUNITSFILES + 2];

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/alloc.h"
#include "database/reader.h"
#include "env/discovery.h"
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

void setprompts(promptsrecord *prompts) {
  free(builthave);
  free(builtwant);
  builthave = builtwant = nullptr;
  if (settings.run.quiet) {
    prompts->haveprompt = prompts->wantprompt = "";
  } else if (promptprefix) {
    size_t len = strlen(promptprefix);
    builthave = static_cast<char *>(mustalloc(len + 11, "(setprompts)"));
    builtwant = static_cast<char *>(mustalloc(len + 11, "(setprompts)"));
    strcpy(builthave, promptprefix);
    strcat(builthave, "You have: ");
    memset(builtwant, ' ', len);
    strcpy(builtwant + len, "You want: ");
    prompts->haveprompt = builthave;
    prompts->wantprompt = builtwant;
  } else {
    prompts->haveprompt = "You have: ";
    prompts->wantprompt = "You want: ";
  }
  prompts->havewidth = strwidth(prompts->haveprompt);
  prompts->wantwidth = strwidth(prompts->wantprompt);
}

void closelog() {
  if (!logfile)
    return;
  putc('\n', logfile);
  fclose(logfile);
  logfile = nullptr;
}

void handlesignal(int sig) {
  closelog();
  signal(sig, SIG_DFL);
  raise(sig);
}

void openlog() {
  if (!interactive) {
    fprintf(stderr, "Log file '%s' ignored in non-interactive mode.\n", settings.run.log);
    return;
  }
  logfile = opennotdir(settings.run.log, "a");
  if (!logfile) {
    int saved = errno;
    fprintf(stderr, "%s: cannot write to log file '%s'.  %s\n", progname, settings.run.log,
            strerror(saved));
    exit(1);
  }
  time_t now = time(nullptr);
  fprintf(logfile, "### Log started %s \n", ctime(&now));
  atexit(closelog);
}
