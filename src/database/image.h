// image.h: the units database read once and kept as an image in the user's
// cache folder, mapped at start-up in place of reading the data files again
// while none of them has changed.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads the files of the null-terminated list, messages going to standard
// error, and adds the numbers of new units, prefixes and functions to the
// counters.  Returns 0, or the first result of readunits that ends the
// program (ERR_FILEOPEN or ERR_NOMEMORY).  When an image made by an earlier
// reading of the same files is valid -- every file it came from unchanged,
// the environment variables it looked at and the settings that shape its
// messages the same -- the image stands in for the reading: the tables,
// the messages, the environment it sets and the counts are exactly those of
// the reading.  After a reading, a new image is written when possible.
int readdatabase(char *const *files, int *units, int *prefixes, int *functions);

// The same with the messages of the data files going to errors.  The
// reader's own streams and environment (readermessages, readerenvironment)
// hold for an image as for a reading: its !message lines and the variables
// it sets go where a reading would put them, and the variables its key
// names are looked up where the reading would look.
int readdatabase(char *const *files, FILE *errors, int *units, int *prefixes, int *functions);

// Puts the image held in bytes (its checksum first set right when
// fixchecksum) in place of a reading, when it is sound, as if mapped from
// the cache; false, with nothing changed, when it is not.  The image's key
// is not compared.  For exercising the checks on made-up images.
bool loadimagebytes(const char *bytes, size_t size, bool fixchecksum, int *units, int *prefixes,
                    int *functions);
