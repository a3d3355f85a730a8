// replacefile.cc: the temporary file, fsync and rename that replace a file
// in one step, and the signal handler that removes the temporary file when
// the program is ended while it exists.
#include "update/replacefile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "update/paths.h"

namespace {

// The temporary file, for the signal handler: its name, and whether it
// exists.  Both change only while the ending signals are blocked, so the
// handler never sees a name half made or one that is someone else's.
char temporary[PATH_MAX];
volatile sig_atomic_t temporaryexists = 0;

const int ENDINGSIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void removetemporaryandend(int sig) {
  if (temporaryexists)
    unlink(temporary);
  signal(sig, SIG_DFL);
  raise(sig);
}

// Removes the temporary file at the ending signals, except those the
// program was started to ignore (as nohup does with SIGHUP).  A file size
// limit makes a write fail (EFBIG) instead of ending the program, so that
// the temporary file is removed then too.
void installhandlers() {
  for (int sig : ENDINGSIGNALS) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
      continue;
    struct sigaction action = {};
    action.sa_handler = removetemporaryandend;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
  signal(SIGXFSZ, SIG_IGN);
}

void blocksignals(bool block) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : ENDINGSIGNALS)
    sigaddset(&set, sig);
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// mkstemp on the template in temporary, which it completes; the file
// descriptor, or -1 with errno set.
int maketemporary() {
  blocksignals(true);
  int fd = mkstemp(temporary);
  int saved = errno;
  temporaryexists = fd >= 0;
  blocksignals(false);
  errno = saved;
  return fd;
}

// Renames the temporary file to target, or removes it when that fails;
// errno is rename's.
bool finishtemporary(const char *target) {
  blocksignals(true);
  bool renamed = target && rename(temporary, target) == 0;
  int saved = errno;
  if (!renamed)
    unlink(temporary);
  temporaryexists = 0;
  blocksignals(false);
  errno = saved;
  return renamed;
}

std::string failure(const std::string &what, const std::string &file, int err) {
  return "cannot " + what + " " + file + ": " + strerror(err);
}

bool writeall(int fd, const std::string &text, int *err) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      *err = errno;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A symbolic link is followed, so that the new file lands where the link
// points and the link itself stays.
std::string resolvelink(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
    return path;
  char target[PATH_MAX];
  if (!realpath(path.c_str(), target))
    return path;                     // a dangling link is replaced itself
  return target;
}

// The mode of the new file: the replaced file's, so that a private file
// stays private; for a new one what the umask allows, as if open had made
// it (mkstemp makes every file 0600).
mode_t newmode(const std::string &target) {
  struct stat st;
  if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return st.st_mode & 0777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool replacefile(const std::string &path, const std::string &text, std::string *error) {
  std::string target = resolvelink(path);
  std::string dir = directoryof(target);
  size_t slash = target.rfind('/');
  std::string name = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
  if (name.size() >= sizeof temporary) {
    *error = failure("make a new file in the directory", dir, ENAMETOOLONG);
    return false;
  }
  installhandlers();
  memcpy(temporary, name.c_str(), name.size() + 1);
  int fd = maketemporary();
  if (fd < 0) {
    *error = failure("make a new file in the directory", dir, errno);
    return false;
  }
  int err = 0;
  std::string what;
  if (fchmod(fd, newmode(target)) != 0)
    err = errno, what = "set the mode of";
  else if (!writeall(fd, text, &err))
    what = "write";
  else if (fsync(fd) != 0)
    err = errno, what = "flush to disk";
  if (close(fd) != 0 && what.empty())
    err = errno, what = "write";
  if (!what.empty()) {
    *error = failure(what, temporary, err);
    finishtemporary(nullptr);
    return false;
  }
  if (!finishtemporary(target.c_str())) {
    *error = failure("replace", target, errno);
    return false;
  }
  // The rename lasts through a crash only once the directory is flushed
  // too; the new file is in place already, so a failure here is not one.
  int dirfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirfd >= 0) {
    fsync(dirfd);
    close(dirfd);
  }
  return true;
}
