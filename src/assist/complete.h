// complete.h: the candidates that finish a partly typed word at the prompts:
// names of units (prefixed ones too), functions, tables, unit lists,
// commands and settings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct evalcontext;

// The bytes that end a word: blanks and the operators of expressions.  The
// line editor splits words at the same bytes, so both agree on the word.
extern const char *const completionbreaks;

// The offset where the word that ends at point begins (point when the byte
// before point is a break).  A point past the end counts as the end.
size_t completionstart(std::string_view line, size_t point);

// The sorted, unique words that the word ending at point may become, of
// the best rank that has any: plain names of units, functions, tables,
// unit lists and commands, with the everyday units after a whole-word
// prefix (kilometer, megabyte); else prefixes and the other prefixed names.
// For a word in ASCII, names with other characters only when no other
// matches.  The
// first word of a line also completes to the commands; the word after "set"
// completes to the setting names alone, and later words of a set line to
// nothing.  An empty word or one that begins with a digit or '.' has no
// candidates, except after "set", where an empty word lists every setting.
std::vector<std::string> completions(const evalcontext &ctx, std::string_view line, size_t point);

// What Tab puts in place of word, given its candidates: the shortest
// candidate when more than half of them begin with it (kilom: kilometer,
// though kilometrepersecond is one too); else their longest common
// beginning, or word when they have none longer.
std::string completionstem(const std::vector<std::string> &candidates, std::string_view word);
