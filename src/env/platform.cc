// platform.cc: the Linux forms of the program's operating-system queries:
// its own path, file status, terminal size, locale and the pager process.
#include "env/platform.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <langinfo.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/alloc.h"

static const int DEFAULTROWS = 20;

char *executablepath() {
  size_t size = 256;
  for (;;) {
    char *buffer = static_cast<char *>(mustalloc(size, "(getprogdir)"));
    ssize_t len = readlink("/proc/self/exe", buffer, size);
    if (len < 0) {
      free(buffer);
      return nullptr;
    }
    if (static_cast<size_t>(len) < size) {  // readlink does not terminate
      buffer[len] = 0;
      return buffer;
    }
    free(buffer);  // possibly truncated: try again with more room
    size *= 2;
  }
}

int isdirectory(const char *path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int isspecialfile(const char *path) {
  struct stat info;
  return stat(path, &info) == 0 && !S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode) &&
         !S_ISCHR(info.st_mode);
}

int pathexists(const char *path) {
  struct stat info;
  return stat(path, &info) == 0;
}

void ensurestandardstreams() {
  for (int fd = 0; fd <= 2; fd++)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd)
        close(opened);  // only when a lower descriptor was closed as well: cannot happen
    }
}

int stdinisatty() {
  return isatty(STDIN_FILENO);
}

int stdoutisatty() {
  return isatty(STDOUT_FILENO);
}

int consolerows() {
  struct winsize size;
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 ||
      size.ws_row == 0)
    return DEFAULTROWS;
  return size.ws_row;
}

int setuputf8locale() {
  setlocale(LC_CTYPE, "");
  return strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

const char *currentlocalename() {
  return setlocale(LC_CTYPE, nullptr);
}

// The pager runs as "/bin/sh -c '<pager> "$@"' sh +N file", so the user's
// command is shell text while the line and file name stay single arguments.
// Like system(), the program ignores interrupts while it waits, leaving them
// to the pager.
int runpager(const char *pager, int line, const char *file) {
  size_t scriptlen = strlen(pager) + sizeof(" \"$@\"");
  char *script = static_cast<char *>(mustalloc(scriptlen, "(runpager)"));
  snprintf(script, scriptlen, "%s \"$@\"", pager);
  char start[24];
  snprintf(start, sizeof start, "+%d", line);
  // A file name that begins with '-' would read as an option of the pager.
  std::string path = file[0] == '-' ? std::string("./") + file : std::string(file);
  char *args[] = {const_cast<char *>("/bin/sh"), const_cast<char *>("-c"),
                  script, const_cast<char *>("sh"), start,
                  const_cast<char *>(path.c_str()), nullptr};

  struct sigaction ignore, oldint, oldquit;
  memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldint);
  sigaction(SIGQUIT, &ignore, &oldquit);
  fflush(stdout);  // earlier output must reach the terminal before the pager's

  int status = -1;
  pid_t child = fork();
  if (child == 0) {
    sigaction(SIGINT, &oldint, nullptr);
    sigaction(SIGQUIT, &oldquit, nullptr);
    execv("/bin/sh", args);
    _exit(127);
  }
  if (child > 0) {
    int waitstatus;
    pid_t done;
    while ((done = waitpid(child, &waitstatus, 0)) < 0 && errno == EINTR)
      ;
    if (done == child) {
      if (WIFEXITED(waitstatus))
        status = WEXITSTATUS(waitstatus);
      else if (WIFSIGNALED(waitstatus))
        status = 128 + WTERMSIG(waitstatus);
    }
  }

  sigaction(SIGINT, &oldint, nullptr);
  sigaction(SIGQUIT, &oldquit, nullptr);
  free(script);
  return status;
}
