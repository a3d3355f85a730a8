// replacefile.h: writing a file so that readers see either the old text or
// the whole new text, never a part.
#pragma once

#include <string>

// Writes text to a new temporary file in the directory of path, flushes it to
// the disk, renames it over path and flushes the directory.  When path is a
// symbolic link, the file it points to is replaced.  The new file keeps the
// mode of the file it replaces.  On failure path is left as it was, the
// temporary file is removed, and *error says what went wrong; SIGINT, SIGTERM
// or SIGHUP while the temporary file exists removes it before the signal
// ends the program.
bool replacefile(const std::string &path, const std::string &text, std::string *error);
