// fetch.cc: running curl with an argument vector (no shell sees the URL)
// and collecting what it writes, and reading a document from a file.
#include "update/fetch.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Reads fd to its end into *body, stopping once it holds more than
// MAXDOCUMENT bytes; *err is the errno of a failed read, else 0.
bool readlimited(int fd, std::string *body, int *err) {
  char buffer[65536];
  *err = 0;
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      *err = errno;
      return false;
    }
    if (n == 0)
      return true;
    body->append(buffer, static_cast<size_t>(n));
    if (body->size() > MAXDOCUMENT)
      return false;
  }
}

int waitfor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      return -1;
  return status;
}

}  // namespace

bool download(const std::string &url, std::string *body, std::string *error) {
  if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0) {
    *error = "the address " + url + " does not start with http:// or https://";
    return false;
  }
  std::string maxtime = std::to_string(FETCHTIMEOUT);
  std::string connecttime = std::to_string(CONNECTTIMEOUT);
  std::string maxsize = std::to_string(MAXDOCUMENT);
  // -q, which curl honours only as the first argument, keeps the user's
  // .curlrc from adding options (another output, another address); with
  // --globoff the address is one address, braces and brackets included.
  // --fail turns an HTTP error into a nonzero exit; --url keeps an address
  // that starts with '-' from being read as an option; --proto and
  // --proto-redir hold the download and its redirects to http and https.
  std::vector<const char *> args = {
      "curl", "-q", "--globoff", "--fail", "--silent", "--show-error", "--location",
      "--max-redirs", "5", "--proto", "=http,https", "--proto-redir", "=http,https",
      "--max-time", maxtime.c_str(), "--connect-timeout", connecttime.c_str(),
      "--max-filesize", maxsize.c_str(), "--url", url.c_str(), nullptr};

  int pipefd[2];
  if (pipe(pipefd) != 0) {
    *error = std::string("cannot make a pipe for curl: ") + strerror(errno);
    return false;
  }
  fcntl(pipefd[0], F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipefd[1]);
  pid_t pid;
  int spawned = posix_spawnp(&pid, "curl", &actions, nullptr, const_cast<char *const *>(args.data()),
                             environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipefd[1]);
  if (spawned != 0) {
    close(pipefd[0]);
    if (spawned == ENOENT)
      *error = "cannot download the rates: the program curl is not installed (or not on PATH); "
               "install it, or read a saved document with --input FILE";
    else
      *error = std::string("cannot run curl: ") + strerror(spawned);
    return false;
  }

  int err = 0;
  bool complete = readlimited(pipefd[0], body, &err);
  close(pipefd[0]);
  if (!complete)
    kill(pid, SIGTERM);              // curl may still be sending; we have seen enough
  int status = waitfor(pid);
  if (!complete) {
    *error = err ? std::string("cannot read from curl: ") + strerror(err)
                 : "the document at " + url + " is larger than " + maxsize + " bytes";
    return false;
  }
  if (status < 0 || !WIFEXITED(status)) {
    *error = "curl ended abnormally while fetching " + url;
    return false;
  }
  if (WEXITSTATUS(status) == 127) {
    *error = "cannot run curl (it exited with status 127)";
    return false;
  }
  if (WEXITSTATUS(status) != 0) {
    *error = "cannot download " + url + ": curl failed with exit status " +
             std::to_string(WEXITSTATUS(status));
    return false;
  }
  return true;
}

bool readdocument(const std::string &path, std::string *body, std::string *error) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + strerror(errno);
    return false;
  }
  int err = 0;
  bool complete = readlimited(fd, body, &err);
  close(fd);
  if (!complete) {
    *error = err ? "cannot read " + path + ": " + strerror(err)
                 : path + " is larger than " + std::to_string(MAXDOCUMENT) + " bytes";
    return false;
  }
  return true;
}
