// image.h: the units database read once and kept as an image in the user's
// cache folder, mapped at start-up in place of reading the data files again
// while none of them has changed.
#pragma once

#include <cstddef>
#include <cstdio>

struct database;

// Reads the files of the null-terminated list into db in the reading
// context rc (where !message lines go, the environment that !var and !set
// see, which the image's key is checked against too), the data files'
// messages going to errors, and adds the numbers of new units, prefixes and
// functions to the counters.  Returns 0, or the first result of readunits
// that ends the program (ERR_FILEOPEN or ERR_NOMEMORY).  When an image made
// by an earlier reading of the same files is valid -- every file it came
// from unchanged, the environment variables it looked at and the settings
// that shape its messages the same -- the image stands in for the reading:
// the tables, the messages, the environment it sets and the counts are
// exactly those of the reading.  After a reading, a new image is written
// when possible.  embedded: inside a host program, where no signal
// disposition and no new handler may change; then no image is written
// under a file-size limit.
struct readcontext;
int readdatabase(database &db, readcontext &rc, char *const *files, FILE *errors, bool embedded,
                 int *units, int *prefixes, int *functions);

// Puts the image held in bytes (its checksum first set right when
// fixchecksum) in place of a reading, when it is sound, as if mapped from
// the cache; false, with nothing changed, when it is not.  The image's key
// is not compared.  For exercising the checks on made-up images.
bool loadimagebytes(database &db, const char *bytes, size_t size, bool fixchecksum, int *units,
                    int *prefixes, int *functions);
