// localemap.h: translating the locale name through the locale map file.
#pragma once

#include <string>

extern const char *const LOCALEMAP_NAME;  // "locale_map.txt"

// The path of the locale map, or ""; mode is a search mode of discovery.h
// (any other value is quiet).  firstdatafile, the first data file to be read
// (or null), names one more folder to look in.  Searching in SEARCH_REPORT
// mode without a program directory is an error that the program cannot go
// on from: it is reported, and *fatal (unless fatal is null) is set.
std::string findlocalemap(int mode, const char *firstdatafile, bool *fatal);

// Replaces localename by the value the map at path gives it, if any.
void remaplocale(const char *path);
