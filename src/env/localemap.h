// localemap.h: translating the locale name through the locale map file.
#pragma once

extern const char *const LOCALEMAP_NAME;  // "locale_map.txt"

// The path of the locale map, or null; mode is a search mode of discovery.h
// (any other value is quiet).  firstdatafile, the first data file to be read
// (or null), names one more folder to look in.
char *findlocalemap(int mode, const char *firstdatafile);

// Replaces localename by the value the map at path gives it, if any.
void remaplocale(const char *path);
