// localemap.h: translating the locale name through the locale map file.
#pragma once

#include <string>

extern const char *const LOCALEMAP_NAME;  // "locale_map.txt"

// The path of the locale map, or ""; mode is a search mode of discovery.h
// (any other value is quiet).  firstdatafile, the first data file to be read
// (or null), names one more folder to look in.
std::string findlocalemap(int mode, const char *firstdatafile);

// Replaces localename by the value the map at path gives it, if any.
void remaplocale(const char *path);
