// paths.cc: the default place of the currency file, from the environment,
// and the directories leading to it.
#include "update/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

std::string directoryof(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

bool makedirectories(const std::string &dir, std::string *error) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return true;
    *error = "cannot use " + dir + " as a directory: it is not one";
    return false;
  }
  std::string parent = directoryof(dir);
  if (parent != dir && !makedirectories(parent, error))
    return false;
  // The 0700 is what the XDG base directory rules ask of new directories.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    int saved = errno;
    *error = "cannot make the directory " + dir + ": " + strerror(saved);
    return false;
  }
  return true;
}
