// installedimage.cc: where the installed image of the shipped database is
// looked for, and how a staged installation names its files.  The image
// itself is written and checked as every image is (database/image.cc); its
// key holds the content of the data file, so an image that no longer
// matches its file is never used.
#include "database/installedimage.h"

#include <cstdlib>
#include <cstring>

std::string installedimagefolder(char *const *files) {
  if (!files[0] || files[1] || files[0][0] != '/')
    return "";
  const char *slash = strrchr(files[0], '/');
  return slash == files[0] ? "/" : std::string(files[0], slash - files[0]);
}

bool imagebuildrequested(std::string *root) {
  const char *value = getenv("QUORVEX_BUILDIMAGE");
  if (!value)
    return false;
  *root = value;
  while (!root->empty() && root->back() == '/')
    root->pop_back();
  return true;
}

bool installednames(char *const *files, const std::string &root, std::vector<std::string> *names) {
  names->clear();
  for (int i = 0; files[i]; i++) {
    if (strncmp(files[i], root.c_str(), root.size()) != 0 || files[i][root.size()] != '/')
      return false;
    names->push_back(files[i] + root.size());
  }
  return true;
}
