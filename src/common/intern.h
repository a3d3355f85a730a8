// intern.h: a pool of names, each kept once for the life of the pool.  A
// unit value holds interned names, so copying one is a plain copy and
// nothing is freed.
#pragma once

#include <cstddef>
#include <string_view>

// The texts live in blocks freed with the pool; each block starts with a
// link to the one made before it.  The slots are open addressing over a
// power-of-two table, kept at most half full.
struct internpool {
  char *block = nullptr;
  size_t blockused = 0;
  size_t blockroom = 0;
  const char **slots = nullptr;
  size_t slotcount = 0;
  size_t used = 0;

  internpool() = default;
  internpool(const internpool &) = delete;
  internpool &operator=(const internpool &) = delete;
  ~internpool();
};

// The pool's one copy of text; the same text always gives the same pointer,
// which stays valid as long as the pool.
const char *intern(internpool &pool, std::string_view text);

// The pool's copy of text, or null when the pool has none.
const char *findinterned(const internpool &pool, std::string_view text);

// The one copy of text for a user of both pools: shared's when it has one,
// else pool's own.  pool remembers which, so that the same text always
// gives the same pointer, in one probe; shared must outlive pool.
const char *intern(internpool &pool, std::string_view text, const internpool &shared);
