// installedimage.h: the image of the shipped database that an installation
// keeps beside its data file, and the run that makes one.
#pragma once

#include <string>
#include <vector>

// The folder where an installed image of the reading of files may be: the
// folder of the main data file when that file is all the reading reads
// (a personal file or the exchange rates on top are read through the
// user's cache instead); "" when there is none.
std::string installedimagefolder(char *const *files);

// Whether this run is to make the installed image instead of using one:
// QUORVEX_BUILDIMAGE is set.  Its value is the folder the installation is
// staged in ("" for none): the files are read below it, named as they
// will be once installed, and the image goes below it too.
bool imagebuildrequested(std::string *root);

// The names of files as installed: each path with the staging folder root
// taken off its front.  False when a file does not lie below root.
bool installednames(char *const *files, const std::string &root, std::vector<std::string> *names);
