// textwidth.h: UTF-8 mode, the locale name and the display width of texts.
#pragma once

// 1 when UTF-8 input and output are in force; decided once at start-up.
extern int utf8active;

// The locale name without any code-set part.
extern char *localename;

// Start-up: decides UTF-8 mode, sets the C library's locale and localename.
void setuplocale();

// Makes name, a heap text, the locale name; the old one is freed.
void replacelocalename(char *name);

// Replaces localename by a copy of name cut at its first '.'.
void setlocalename(const char *name);

// Characters in UTF-8 mode, bytes otherwise; -1 for invalid UTF-8.
int strwidth(const char *text);

// The width of the first n bytes of text.
int strnwidth(const char *text, int n);
