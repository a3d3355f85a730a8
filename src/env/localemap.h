// localemap.h: translating the locale name through the locale map file.
#pragma once

extern const char *const LOCALEMAP_NAME;  // "locale_map.txt"

// The path of the locale map, or null; mode is a search mode of discovery.h
// (any other value is quiet).
char *findlocalemap(int mode);

// Replaces localename by the value the map at path gives it, if any.
void remaplocale(const char *path);
