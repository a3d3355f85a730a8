// paths.h: where the currency file lives by default, and making the
// directories on the way to it.
#pragma once

#include <string>

// $XDG_DATA_HOME/quorvex/currency.units, or $HOME/.local/share/quorvex/
// currency.units when XDG_DATA_HOME is unset, empty or not an absolute path.
// Returns false with *error set when neither variable gives a place.
bool defaultcurrencypath(std::string *path, std::string *error);

// The directory part of path ("." for a bare file name).
std::string directoryof(const std::string &path);

// Makes dir and any missing parents, each new one with mode 0700.  Returns
// false with *error set when one cannot be made or is not a directory.
bool makedirectories(const std::string &dir, std::string *error);
