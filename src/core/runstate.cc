// runstate.cc: the process-wide facts of one run.
#include "core/runstate.h"

FILE *logfile = nullptr;
int interactive = 1;
const char *pager = "more";
std::string currencyrates;
