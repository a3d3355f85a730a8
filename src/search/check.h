// check.h: checking every definition of the database.
#pragma once

#include "output/sink.h"

// Checks every function, table, unit list, unit and prefix and writes what
// is wrong to out.
void checkunits(outputsink &out, int verbose);
