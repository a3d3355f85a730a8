// paths.h: making the directories on the way to the currency file (its
// default place is in common/currency.h).
#pragma once

#include <string>

// The directory part of path ("." for a bare file name).
std::string directoryof(const std::string &path);

// Makes dir and any missing parents, each new one with mode 0700.  Returns
// false with *error set when one cannot be made or is not a directory.
bool makedirectories(const std::string &dir, std::string *error);
