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

// A data file read whole: its bytes (at most the limit given, plus one
// when there was more), whether it is a regular file, and for a regular
// file what identifies its version (device, inode, size, modification and
// change times) before and after the reading, and whether those times were
// safely in the past when the reading began (see filestampsafe).
struct filecontents {
  std::string bytes;
  bool regular = false;
  bool truncated = false;  // more than the limit was there
  std::string stamp;       // empty unless the file stayed the same while read
  bool stampsafe = false;
};

// Reads the file at path whole into *out, in one bounded loop.  0, or an
// errno value: ENOENT and the like from opening, EISDIR for a directory,
// EINVAL (discovery's NOTREGULAR) for a FIFO, socket or block device.  The
// file is opened without blocking, so that a FIFO put in place after the
// check is refused rather than waited on.
int readwholefile(const char *path, size_t limit, filecontents *out);

// The stamp of the file at path now, as readwholefile gives it; false when
// it is not a regular file that can be examined.
bool filestamp(const char *path, std::string *stamp);

// The checksum (common/checksum.h) of the regular file at path, read in
// pieces; false when it is not a regular file of at most limit
// bytes that can be read.  With safestamp, it receives the file's stamp
// when that may stand for the content hashed (as filecontents.stampsafe
// tells), else "".
bool hashfile(const char *path, size_t limit, uint64_t *hash, std::string *safestamp = nullptr);

// What identifies the running program's build: the GNU build id in the
// ELF notes of the object this code is in (the program, or the shared
// library built from it), as hex digits, or "" when it has none.
std::string programbuildid();

// How an attempt to map a cache file ended.
enum mapresult {
  MAP_DONE,
  MAP_NOFILE,     // missing, or not something this user may trust
  MAP_ADDRESSTAKEN  // a sound file, but its address is in use
};

// Maps the file at path privately (writes stay in this process) at exactly
// address; *mapped and *size receive where and how much.  Only a regular
// file owned by this user, writable by no one else, is mapped; it is opened
// without following a link and without blocking.  A file last marked used
// more than a minute ago is marked used now (its modification time), so
// that the cache keeps the images in use.
mapresult mapfileat(const char *path, uintptr_t address, void **mapped, size_t *size);

// Maps the file at path as mapfileat does, for a file of an installation:
// a regular file owned by root or by this user and writable by no one
// else, in a folder with the same property.  It is never marked used.
mapresult mapinstalledfileat(const char *path, uintptr_t address, void **mapped, size_t *size);

// Lets everyone read the file at path, which only its owner may change.
bool makepublic(const char *path);

// Maps size bytes of fresh memory, readable and writable, at exactly
// address; null when that is not possible.
void *mapanonymousat(uintptr_t address, size_t size);

// Undoes mapfileat and mapanonymousat.
void unmapfile(void *address, size_t size);

// The folder for this user's caches, $XDG_CACHE_HOME/quorvex or
// $HOME/.cache/quorvex; "" when there is none or when it is not a folder
// owned by this user and writable by no one else.  With create, the folder
// (and $XDG_CACHE_HOME or $HOME/.cache) is made when missing, and "" also
// means that this user cannot write there.
std::string cachedirectory(bool create);

// A file written through a temporary file beside it and a rename, so that
// no reader ever sees half of it.  Writes are buffered; SIGXFSZ is ignored
// while it is open, so that a file-size limit fails a write instead of
// ending the program.  The temporary file is removed on failure, and by
// removetemporaryfile when a signal ends the program first.
struct atomicfile {
  int fd = -1;
  std::string path, temporary;
  bool failed = false;
  bool signals = true;  // SIGXFSZ ignored and the name known to the handlers
  char buffer[1 << 16];
  size_t buffered = 0;
};

// Starts writing path; false (and nothing made) when no temporary file
// can be made.  Without signals (inside a host program) no signal
// disposition or mask is touched and removetemporaryfile does not know the
// file: the caller must not write past a file-size limit (filesizelimited).
bool atomicopen(atomicfile *file, const std::string &path, bool signals = true);
void atomicwrite(atomicfile *file, const void *data, size_t size);
// Ends the writing: with keep and no failure, the file replaces path;
// otherwise the temporary file is removed.  True when path was replaced.
bool atomicclose(atomicfile *file, bool keep);

// Whether a file-size limit (RLIMIT_FSIZE) is set for this process.
bool filesizelimited();

// Removes the temporary file being written, if any.  Safe in a signal
// handler.
void removetemporaryfile();

// Keeps the cache folder dir bounded: of the files whose names start with
// prefix and end with suffix, the most recently used are kept while there
// are at most keep of them and they hold at most budget bytes, the newest
// always; the others are removed, as are temporary files of that form
// left for more than an hour.
void prunecache(const std::string &dir, const char *prefix, const char *suffix, size_t keep,
                size_t budget);

// Runs the user's pager command on file, starting at line; the line and file
// travel as arguments, never spliced into shell text.  The exit status.
int runpager(const char *pager, int line, const char *file);
