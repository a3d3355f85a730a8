// platform.cc: the Linux forms of the program's operating-system queries:
// its own path, file status, terminal size, locale and the pager process.
#include "env/platform.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <elf.h>
#include <langinfo.h>
#include <link.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/alloc.h"
#include "common/checksum.h"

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

namespace {

std::string stampof(const struct stat &info) {
  char text[128];
  snprintf(text, sizeof text, "%llu %llu %lld %lld.%09ld %lld.%09ld",
           static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
           static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
           info.st_mtim.tv_nsec, static_cast<long long>(info.st_ctim.tv_sec), info.st_ctim.tv_nsec);
  return text;
}

// No file system keeps times coarser than this.
const time_t COARSESTTIME = 2;

}  // namespace

int readwholefile(const char *path, size_t limit, filecontents *out) {
  switch (kindoffile(path)) {
    case FILE_MISSING:
      return errno;
    case FILE_DIRECTORY:
      return EISDIR;
    case FILE_SPECIAL:
      return EINVAL;
    case FILE_ORDINARY:
      break;
  }
  struct timespec began;
  clock_gettime(CLOCK_REALTIME, &began);
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return errno;
  struct stat before;
  if (fstat(fd, &before) != 0) {
    int saved = errno;
    close(fd);
    return saved;
  }
  if (S_ISDIR(before.st_mode) || (!S_ISREG(before.st_mode) && !S_ISCHR(before.st_mode))) {
    close(fd);
    return S_ISDIR(before.st_mode) ? EISDIR : EINVAL;
  }
  out->regular = S_ISREG(before.st_mode);
  if (!out->regular)  // a device reads as it would without the flag
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  out->bytes.clear();
  out->truncated = false;
  size_t want = out->regular && static_cast<uint64_t>(before.st_size) < limit
                    ? static_cast<size_t>(before.st_size) + 1
                    : 1 << 16;
  int result = 0;
  for (;;) {
    if (out->bytes.size() > limit) {
      out->truncated = true;
      out->bytes.resize(limit);
      break;
    }
    size_t have = out->bytes.size();
    size_t room = want > limit + 1 - have ? limit + 1 - have : want;
    out->bytes.resize(have + room);
    ssize_t n = read(fd, &out->bytes[have], room);
    if (n < 0 && errno == EINTR) {
      out->bytes.resize(have);
      continue;
    }
    if (n <= 0) {
      out->bytes.resize(have);
      if (n < 0)
        result = errno;
      break;
    }
    out->bytes.resize(have + static_cast<size_t>(n));
    want = want < (1u << 24) ? want * 2 : want;
  }
  out->stamp.clear();
  out->stampsafe = false;
  struct stat after;
  if (out->regular && !result && fstat(fd, &after) == 0 && stampof(after) == stampof(before)) {
    out->stamp = stampof(before);
    // A change after this reading sets the change time to now or later,
    // which no time this far before the reading can equal, even on a file
    // system with whole-second times.
    out->stampsafe = before.st_mtim.tv_sec + COARSESTTIME < began.tv_sec &&
                     before.st_ctim.tv_sec + COARSESTTIME < began.tv_sec;
  }
  close(fd);
  return result;
}

bool filestamp(const char *path, std::string *stamp) {
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  *stamp = stampof(info);
  return true;
}

bool hashfile(const char *path, size_t limit, uint64_t *hash, std::string *safestamp) {
  struct timespec began;
  clock_gettime(CLOCK_REALTIME, &began);
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<uint64_t>(info.st_size) <= limit;
  if (ok) {
    // Read through a small buffer that stays in the processor's cache: no
    // mapping to set up, fault in and tear down, and a file cut short
    // meanwhile is a short read, not a fault.  The bytes must be exactly
    // as many as the file had.
    size_t size = static_cast<size_t>(info.st_size), done = 0;
    unsigned char buffer[16384];
    streamcheck check;
    while (ok && done < size) {
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR)
        continue;
      ok = got > 0 && static_cast<size_t>(got) <= size - done;
      if (ok) {
        check.update(buffer, static_cast<size_t>(got));
        done += static_cast<size_t>(got);
      }
    }
    if (ok)
      *hash = check.final();
  }
  if (safestamp) {
    safestamp->clear();
    struct stat after;
    if (ok && fstat(fd, &after) == 0 && stampof(after) == stampof(info) &&
        info.st_mtim.tv_sec + COARSESTTIME < began.tv_sec &&
        info.st_ctim.tv_sec + COARSESTTIME < began.tv_sec)
      *safestamp = stampof(info);
  }
  close(fd);
  return ok;
}

namespace {

struct buildidsearch {
  uintptr_t code;  // an address inside the object wanted
  std::string id;
};

// Whether the object's loaded segments hold the address.
bool objectholds(const struct dl_phdr_info *info, uintptr_t address) {
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr) &segment = info->dlpi_phdr[i];
    uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && address >= start && address - start < segment.p_memsz)
      return true;
  }
  return false;
}

// Looks through the notes of the object that holds this code -- the
// program, or the shared library it is built into, whose image must not be
// taken for another build's -- for the GNU build id.
int findbuildid(struct dl_phdr_info *info, size_t, void *data) {
  buildidsearch *search = static_cast<buildidsearch *>(data);
  if (!objectholds(info, search->code))
    return 0;  // not this object: go on to the next
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr) &segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_NOTE)
      continue;
    const char *p = reinterpret_cast<const char *>(info->dlpi_addr + segment.p_vaddr);
    const char *end = p + segment.p_memsz;
    while (end - p >= static_cast<ptrdiff_t>(sizeof(ElfW(Nhdr)))) {
      ElfW(Nhdr) note;
      memcpy(&note, p, sizeof note);
      const char *name = p + sizeof note;
      const char *desc = name + ((note.n_namesz + 3) & ~3u);
      const char *next = desc + ((note.n_descsz + 3) & ~3u);
      if (next > end)
        break;
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && !memcmp(name, "GNU", 4)) {
        static const char HEX[] = "0123456789abcdef";
        for (unsigned j = 0; j < note.n_descsz; j++) {
          search->id += HEX[static_cast<unsigned char>(desc[j]) >> 4];
          search->id += HEX[static_cast<unsigned char>(desc[j]) & 15];
        }
        return 1;
      }
      p = next;
    }
  }
  return 1;  // only the object of this code
}

}  // namespace

std::string programbuildid() {
  buildidsearch search;
  search.code = reinterpret_cast<uintptr_t>(&programbuildid);
  dl_iterate_phdr(findbuildid, &search);
  return search.id;
}

namespace {

// A file or folder this user may trust: its own, and writable by no one
// else.
bool trusted(const struct stat &info) {
  return info.st_uid == geteuid() && !(info.st_mode & (S_IWGRP | S_IWOTH));
}

// A file or folder of an installation: root's or this user's, and writable
// by no one else.
bool trustedinstalled(const struct stat &info) {
  return (info.st_uid == 0 || info.st_uid == geteuid()) && !(info.st_mode & (S_IWGRP | S_IWOTH));
}

const time_t MARKUSEDAFTER = 60;

}  // namespace

// Maps the file at path as mapfileat and mapinstalledfileat describe; the
// file must be trusted as installed or as the user's own, and only the
// user's own are marked used.
static mapresult mapat(const char *path, uintptr_t address, void **mapped, size_t *size,
                       bool installed) {
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return MAP_NOFILE;
  struct stat info;
  mapresult result = MAP_NOFILE;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      (installed ? trustedinstalled(info) : trusted(info)) && info.st_size > 0) {
    *size = static_cast<size_t>(info.st_size);
    void *at = mmap(reinterpret_cast<void *>(address), *size, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_FIXED_NOREPLACE, fd, 0);
    if (at == reinterpret_cast<void *>(address)) {
      *mapped = at;
      result = MAP_DONE;
      struct timespec now;
      clock_gettime(CLOCK_REALTIME, &now);
      if (!installed && info.st_mtim.tv_sec + MARKUSEDAFTER < now.tv_sec)
        futimens(fd, nullptr);  // the mark may fail (a read-only cache): it only orders pruning
    } else {
      if (at != MAP_FAILED)
        munmap(at, *size);  // an older kernel took the address as a hint only
      result = MAP_ADDRESSTAKEN;
    }
  }
  close(fd);
  return result;
}

mapresult mapfileat(const char *path, uintptr_t address, void **mapped, size_t *size) {
  return mapat(path, address, mapped, size, false);
}

mapresult mapinstalledfileat(const char *path, uintptr_t address, void **mapped, size_t *size) {
  std::string folder(path);
  size_t slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !trustedinstalled(info))
    return MAP_NOFILE;
  return mapat(path, address, mapped, size, true);
}

bool makepublic(const char *path) {
  return chmod(path, 0644) == 0;
}

void *mapanonymousat(uintptr_t address, size_t size) {
  void *at = mmap(reinterpret_cast<void *>(address), size, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (at == MAP_FAILED)
    return nullptr;
  if (at != reinterpret_cast<void *>(address)) {
    munmap(at, size);
    return nullptr;
  }
  return at;
}

void unmapfile(void *address, size_t size) {
  munmap(address, size);
}

static bool makefolder(const std::string &path) {
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Makes path and any missing folder above it.
static bool makefolders(const std::string &path) {
  if (isdirectory(path.c_str()))
    return true;
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !makefolders(path.substr(0, slash)))
    return false;
  return makefolder(path);
}

std::string cachedirectory(bool create) {
  std::string base;
  const char *xdg = getenv("XDG_CACHE_HOME");
  const char *home = getenv("HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
    if (create && !makefolders(base))
      return "";
  } else if (home && home[0] == '/') {
    base = std::string(home) + "/.cache";
    if (create && !makefolder(base))
      return "";
  } else {
    return "";
  }
  std::string dir = base + "/quorvex";
  if (create && !makefolder(dir))
    return "";
  struct stat info;
  if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !trusted(info))
    return "";
  if (create && access(dir.c_str(), W_OK | X_OK) != 0)
    return "";
  return dir;
}

namespace {

// The temporary file being written, for removetemporaryfile: a fixed
// buffer, so that a signal handler can read it at any moment.
char pendingtemporary[4096];
volatile sig_atomic_t temporarypending = 0;
struct sigaction savedxfsz;

void flushatomic(atomicfile *file) {
  size_t done = 0;
  while (!file->failed && done < file->buffered) {
    ssize_t n = write(file->fd, file->buffer + done, file->buffered - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      file->failed = true;
    else
      done += static_cast<size_t>(n);
  }
  file->buffered = 0;
}

}  // namespace

bool filesizelimited() {
  struct rlimit limit;
  return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY;
}

bool atomicopen(atomicfile *file, const std::string &path, bool signals) {
  file->path = path;
  file->temporary = path + ".XXXXXX";
  file->failed = false;
  file->buffered = 0;
  file->signals = signals;
  if (!signals) {
    file->fd = mkostemp(&file->temporary[0], O_CLOEXEC);
    return file->fd >= 0;
  }
  if (file->temporary.size() >= sizeof pendingtemporary)
    return false;
  struct sigaction ignore;
  memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &savedxfsz);
  // The name is known to the handlers before the file exists.
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  file->fd = mkstemp(&file->temporary[0]);
  if (file->fd >= 0) {
    memcpy(pendingtemporary, file->temporary.c_str(), file->temporary.size() + 1);
    temporarypending = 1;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (file->fd < 0) {
    sigaction(SIGXFSZ, &savedxfsz, nullptr);
    return false;
  }
  return true;
}

void atomicwrite(atomicfile *file, const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  while (size && !file->failed) {
    size_t take = sizeof file->buffer - file->buffered;
    if (take > size)
      take = size;
    memcpy(file->buffer + file->buffered, p, take);
    file->buffered += take;
    p += take;
    size -= take;
    if (file->buffered == sizeof file->buffer)
      flushatomic(file);
  }
}

bool atomicclose(atomicfile *file, bool keep) {
  flushatomic(file);
  bool ok = close(file->fd) == 0 && keep && !file->failed &&
            rename(file->temporary.c_str(), file->path.c_str()) == 0;
  if (!ok)
    unlink(file->temporary.c_str());
  file->fd = -1;
  if (!file->signals)
    return ok;
  temporarypending = 0;
  sigaction(SIGXFSZ, &savedxfsz, nullptr);
  return ok;
}

void removetemporaryfile() {
  if (temporarypending)
    unlink(pendingtemporary);
}

void prunecache(const std::string &dir, const char *prefix, const char *suffix, size_t keep,
                size_t budget) {
  DIR *folder = opendir(dir.c_str());
  if (!folder)
    return;
  struct candidate {
    std::string path;
    struct timespec used;
    size_t size;
  };
  std::vector<candidate> images;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  size_t prefixlength = strlen(prefix), suffixlength = strlen(suffix);
  while (struct dirent *entry = readdir(folder)) {
    std::string name = entry->d_name;
    if (name.compare(0, prefixlength, prefix) != 0)
      continue;
    size_t at = name.rfind(suffix);
    if (at == std::string::npos || at < prefixlength)
      continue;
    std::string path = dir + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
      continue;
    if (at + suffixlength == name.size())
      images.push_back({path, info.st_mtim, static_cast<size_t>(info.st_size)});
    else if (name.compare(at + suffixlength, 1, ".") == 0 && info.st_mtim.tv_sec + 3600 < now.tv_sec)
      unlink(path.c_str());  // a temporary file whose writer was killed
  }
  closedir(folder);
  std::sort(images.begin(), images.end(), [](const candidate &a, const candidate &b) {
    return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec > b.used.tv_sec
                                          : a.used.tv_nsec > b.used.tv_nsec;
  });
  size_t total = 0;
  for (size_t i = 0; i < images.size(); i++) {
    total += images[i].size;
    if (i > 0 && (i >= keep || total > budget))
      unlink(images[i].path.c_str());
  }
}
