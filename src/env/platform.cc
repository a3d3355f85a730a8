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

#include <dirent.h>
#include <langinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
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

filekind kindoffile(const char *path) {
  struct stat info;
  if (stat(path, &info) != 0)
    return FILE_MISSING;
  if (S_ISDIR(info.st_mode))
    return FILE_DIRECTORY;
  if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode))
    return FILE_SPECIAL;
  return FILE_ORDINARY;
}

int pathexists(const char *path) {
  struct stat info;
  return stat(path, &info) == 0;
}

// The socket with the identity of info when this process has it open:
// a new descriptor for it, or -1.
static int duplicateopensocket(const struct stat &info) {
  DIR *fds = opendir("/proc/self/fd");
  if (!fds)
    return -1;
  int found = -1;
  int listing = dirfd(fds);
  while (struct dirent *entry = readdir(fds)) {
    char *end;
    long fd = strtol(entry->d_name, &end, 10);
    struct stat open;
    if (*end || end == entry->d_name || fd == listing || fstat(static_cast<int>(fd), &open) != 0)
      continue;
    if (S_ISSOCK(open.st_mode) && open.st_dev == info.st_dev && open.st_ino == info.st_ino) {
      found = fcntl(static_cast<int>(fd), F_DUPFD_CLOEXEC, 3);
      break;
    }
  }
  closedir(fds);
  return found;
}

static int connectsocket(const char *path) {
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (strlen(path) >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  strcpy(address.sun_path, path);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  if (connect(fd, reinterpret_cast<struct sockaddr *>(&address), sizeof address) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

FILE *openforappend(const char *path) {
  struct stat info;
  if (stat(path, &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      errno = EISDIR;
      return nullptr;
    }
    if (S_ISSOCK(info.st_mode)) {
      int fd = duplicateopensocket(info);
      if (fd < 0)
        fd = connectsocket(path);
      if (fd < 0)
        return nullptr;
      FILE *stream = fdopen(fd, "a");
      if (!stream) {
        int saved = errno;
        close(fd);
        errno = saved;
      }
      return stream;
    }
  }
  return fopen(path, "a");
}

void ensurestandardstreams() {
  for (int fd = 0; fd <= 2; fd++)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd)
        close(opened);  // only when a lower descriptor was closed as well: cannot happen
    }
}

bool stdinwouldblock() {
  // glibc's stream fields: what is buffered but not yet read.
  if (stdin->_IO_read_ptr < stdin->_IO_read_end)
    return false;
  struct pollfd ready = {STDIN_FILENO, POLLIN, 0};
  return poll(&ready, 1, 0) == 0;
}

int stdinisatty() {
  return isatty(STDIN_FILENO);
}

int stdoutisatty() {
  return isatty(STDOUT_FILENO);
}

int stderrisatty() {
  return isatty(STDERR_FILENO);
}

int consolerows() {
  struct winsize size;
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 ||
      size.ws_row == 0)
    return DEFAULTROWS;
  return size.ws_row;
}

int consolecolumns() {
  struct winsize size;
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
    return 0;
  return size.ws_col;
}

int setuputf8locale() {
  setlocale(LC_CTYPE, "");
  return strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

const char *currentlocalename() {
  return setlocale(LC_CTYPE, nullptr);
}

std::string uninstalledlocale(const char **variable) {
  for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char *value = getenv(name);
    if (!value || !*value)
      continue;
    *variable = name;
    const char *current = setlocale(LC_CTYPE, nullptr);
    bool plain = !strcmp(value, "C") || !strcmp(value, "POSIX");
    if (!plain && current && (!strcmp(current, "C") || !strcmp(current, "POSIX")))
      return value;
    return {};
  }
  return {};
}

int stdouttostderr() {
  fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  if (saved >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    close(saved);
    return -1;
  }
  return saved;
}

void restorestdout(int saved) {
  if (saved < 0)
    return;
  fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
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

bool filestamp(const char *path, std::string *stamp) {
  struct stat info;
  if (stat(path, &info) != 0)
    return false;
  char text[128];
  snprintf(text, sizeof text, "%llu %llu %lld %lld.%09ld %lld.%09ld",
           static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
           static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
           info.st_mtim.tv_nsec, static_cast<long long>(info.st_ctim.tv_sec), info.st_ctim.tv_nsec);
  *stamp = text;
  return true;
}

void *mapfileat(const char *path, uintptr_t address, size_t *size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat info;
  void *mapped = MAP_FAILED;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    *size = static_cast<size_t>(info.st_size);
    mapped = mmap(reinterpret_cast<void *>(address), *size, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_FIXED_NOREPLACE, fd, 0);
    if (mapped != MAP_FAILED && mapped != reinterpret_cast<void *>(address)) {
      munmap(mapped, *size);  // an older kernel took the address as a hint only
      mapped = MAP_FAILED;
    }
  }
  close(fd);
  return mapped == MAP_FAILED ? nullptr : mapped;
}

void unmapfile(void *address, size_t size) {
  munmap(address, size);
}

static bool makefolder(const std::string &path) {
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string cachedirectory(bool create) {
  std::string base;
  const char *xdg = getenv("XDG_CACHE_HOME");
  const char *home = getenv("HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else if (home && home[0] == '/') {
    base = std::string(home) + "/.cache";
    if (create && !makefolder(base))
      return "";
  } else {
    return "";
  }
  std::string dir = base + "/quorvex";
  if (create && !(makefolder(dir) && isdirectory(dir.c_str())))
    return "";
  return dir;
}

bool writefileatomically(const std::string &path, const std::string &bytes) {
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(&temporary[0]);
  if (fd < 0)
    return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == bytes.size() && close(fd) == 0;
  if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}
