// replacefile.cc: the temporary file, fsync and rename that replace a file
// in one step.
#include "update/replacefile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "update/paths.h"

namespace {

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

}  // namespace

bool replacefile(const std::string &path, const std::string &text, std::string *error) {
  std::string target = resolvelink(path);
  std::string dir = directoryof(target);
  size_t slash = target.rfind('/');
  std::string temp = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    *error = failure("make a new file in the directory", dir, errno);
    return false;
  }
  // mkstemp makes the file private; a data file gets the mode the umask
  // allows, as if open had made it.
  mode_t mask = umask(0);
  umask(mask);
  int err = 0;
  std::string what;
  if (fchmod(fd, 0666 & ~mask) != 0)
    err = errno, what = "set the mode of";
  else if (!writeall(fd, text, &err))
    what = "write";
  else if (fsync(fd) != 0)
    err = errno, what = "flush to disk";
  if (close(fd) != 0 && what.empty())
    err = errno, what = "write";
  if (!what.empty()) {
    unlink(temp.c_str());
    *error = failure(what, temp, err);
    return false;
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    err = errno;
    unlink(temp.c_str());
    *error = failure("replace", target, err);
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
