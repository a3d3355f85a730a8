// check.cc: checking every definition of the database.
#include "search/check.h"

void checkunits(int) {}
