// version.h: the version and information report.
#pragma once

extern const char *const VERSION;  // "2.26"

// The report for -V, -I and the info command; its detail follows verbose.
void versioninfo();
