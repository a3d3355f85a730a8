// listing.cc: sorted listings of names from the database.
#include "search/listing.h"

void tryallunits(const unitvalue *, const char *) {}
