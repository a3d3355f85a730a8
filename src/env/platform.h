// platform.h: every Linux-specific query of the program, behind plain calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The full path of the running program, as a new heap string, or null.
char *executablepath();

// 1 when path names an existing directory.
int isdirectory(const char *path);

// What stat says path is: FILE_MISSING (errno set), FILE_DIRECTORY,
// FILE_SPECIAL (a FIFO, socket or block device) or FILE_ORDINARY (a regular
// file or a character device).
enum filekind { FILE_MISSING, FILE_DIRECTORY, FILE_SPECIAL, FILE_ORDINARY };
filekind kindoffile(const char *path);


// 1 when path exists (as anything).
int pathexists(const char *path);

// Opens path for appending, as a log file may be: anything but a directory
// (errno EISDIR) is taken, FIFOs and devices included.  A socket cannot be
// opened by name, so one this process holds already (/dev/stderr when
// standard error is a socket) is shared through a new descriptor, and any
// other is connected to as a Unix stream socket.  Null with errno set.
FILE *openforappend(const char *path);

// Opens /dev/null on any of descriptors 0 to 2 that is closed, so that no
// file opened later (the log, say) takes the place of a standard stream.
void ensurestandardstreams();

// True when reading standard input now would wait: nothing is in its
// buffer and nothing is ready on the descriptor.
bool stdinwouldblock();

// 1 when standard input, standard output, or standard error is a terminal.
int stdinisatty();
int stdoutisatty();
int stderrisatty();

// Visible rows of the terminal on standard output, or 20 when unknown.
int consolerows();

// After the locale is set from the environment: the locale that LC_ALL,
// LC_CTYPE or LANG names (the first that is set) when the C library does
// not have it, with the variable's name in *variable; "" otherwise.
std::string uninstalledlocale(const char **variable);

// Points standard output at standard error until restorestdout(saved)
// with the value returned; -1 when that cannot be done.
int stdouttostderr();
void restorestdout(int saved);

// Columns of the terminal on standard output, or 0 when it is none or
// they are unknown.
int consolecolumns();

// Decides UTF-8 mode: sets the character-type locale from the environment
// and reports whether its code set is UTF-8.
int setuputf8locale();

// The character-type locale's name, or null.
const char *currentlocalename();

// What identifies one version of a file: device, inode, size and change
// time.  False when the file cannot be examined.
bool filestamp(const char *path, std::string *stamp);

// Maps the file at path privately (writes stay in this process) at exactly
// address; null when that is not possible.  *size receives its size.
void *mapfileat(const char *path, uintptr_t address, size_t *size);

// Undoes mapfileat.
void unmapfile(void *address, size_t size);

// The folder for this user's caches, $XDG_CACHE_HOME/quorvex or
// $HOME/.cache/quorvex; "" when there is none.  With create, the folder (and
// $HOME/.cache) is made when missing, and "" means it could not be.
std::string cachedirectory(bool create);

// Replaces the file at path by bytes through a temporary file and a
// rename, so that no reader ever sees half of it.  False on any failure.
bool writefileatomically(const std::string &path, const std::string &bytes);

// Runs the user's pager command on file, starting at line; the line and file
// travel as arguments, never spliced into shell text.  The exit status.
int runpager(const char *pager, int line, const char *file);
