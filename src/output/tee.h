// tee.h: output to the screen that is copied, byte for byte, to the log file.
#pragma once

int teeprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void teeputs(const char *text);
void teeputchar(int c);

// A number in the current numeric output format.
void teenumber(double value);
