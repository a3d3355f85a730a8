// nouserdb.cc: the user database as libedit sees it in a statically linked
// program.  libedit looks users up only to expand "~user" in file names and
// to complete user names, which this program never asks of it (its own
// completion answers every Tab).  A static C library could answer only by
// loading, at run time, name-service modules built for that very library,
// so here those lookups find no user.  The link renames libedit's calls to
// these functions (ld --wrap); nothing else in the program uses them.
#include <pwd.h>
#include <sys/types.h>

#include <cstddef>

extern "C" {

struct passwd *__wrap_getpwuid(uid_t);
struct passwd *__wrap_getpwent();
void __wrap_setpwent();
void __wrap_endpwent();
int __wrap_getpwnam_r(const char *, struct passwd *, char *, size_t, struct passwd **);
int __wrap_getpwuid_r(uid_t, struct passwd *, char *, size_t, struct passwd **);

struct passwd *__wrap_getpwuid(uid_t) {
  return nullptr;
}

struct passwd *__wrap_getpwent() {
  return nullptr;
}

void __wrap_setpwent() {}

void __wrap_endpwent() {}

int __wrap_getpwnam_r(const char *, struct passwd *, char *, size_t, struct passwd **result) {
  *result = nullptr;
  return 0;
}

int __wrap_getpwuid_r(uid_t, struct passwd *, char *, size_t, struct passwd **result) {
  *result = nullptr;
  return 0;
}

}  // extern "C"
