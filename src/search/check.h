// check.h: checking every definition of the database.
#pragma once

void checkunits(int verbose);
