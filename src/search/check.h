// check.h: checking every definition of the database.
#pragma once

#include "output/session.h"
#include "output/sink.h"

// Checks every function, table, unit list, unit and prefix and writes what
// is wrong to out.
void checkunits(const session &sess, outputsink &out, int verbose);
