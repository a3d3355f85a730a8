// intern.cc: a hash set of the names seen so far, each stored once in large
// blocks that live as long as their pool.
#include "common/intern.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/alloc.h"

namespace {

const size_t BLOCKSIZE = 64 * 1024;

const char *store(internpool &pool, std::string_view text) {
  size_t need = text.size() + 1;
  if (need > pool.blockroom - pool.blockused) {
    size_t size = need + sizeof(char *) > BLOCKSIZE ? need + sizeof(char *) : BLOCKSIZE;
    char *fresh = static_cast<char *>(mustalloc(size, "(intern)"));
    memcpy(fresh, &pool.block, sizeof(char *));
    pool.block = fresh;
    pool.blockused = sizeof(char *);
    pool.blockroom = size;
  }
  char *copy = pool.block + pool.blockused;
  memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  pool.blockused += need;
  return copy;
}

uint64_t hash(std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text)
    h = (h ^ c) * 1099511628211ull;
  return h;
}

void grow(internpool &pool) {
  size_t newcount = pool.slotcount ? pool.slotcount * 2 : 1024;
  const char **fresh = static_cast<const char **>(mustalloc(newcount * sizeof(char *), "(intern)"));
  memset(fresh, 0, newcount * sizeof(char *));
  for (size_t i = 0; i < pool.slotcount; i++) {
    if (!pool.slots[i])
      continue;
    size_t j = hash(pool.slots[i]) & (newcount - 1);
    while (fresh[j])
      j = (j + 1) & (newcount - 1);
    fresh[j] = pool.slots[i];
  }
  free(pool.slots);
  pool.slots = fresh;
  pool.slotcount = newcount;
}

// The slot that holds text, or the empty slot where it would go.
size_t slotof(const internpool &pool, std::string_view text) {
  size_t i = hash(text) & (pool.slotcount - 1);
  while (const char *found = pool.slots[i]) {
    if (strlen(found) == text.size() && !memcmp(found, text.data(), text.size()))
      break;
    i = (i + 1) & (pool.slotcount - 1);
  }
  return i;
}

}  // namespace

internpool::~internpool() {
  while (block) {
    char *older;
    memcpy(&older, block, sizeof older);
    free(block);
    block = older;
  }
  free(slots);
}

namespace {

// The copy of text in pool, made when pool has none: shared's own copy when
// shared (not null) holds one, else a new one in pool.
const char *internin(internpool &pool, std::string_view text, const internpool *shared) {
  if (2 * (pool.used + 1) > pool.slotcount)
    grow(pool);
  size_t i = slotof(pool, text);
  if (pool.slots[i])
    return pool.slots[i];
  const char *copy = shared ? findinterned(*shared, text) : nullptr;
  if (!copy)
    copy = store(pool, text);
  pool.slots[i] = copy;
  pool.used++;
  return copy;
}

}  // namespace

const char *intern(internpool &pool, std::string_view text) {
  return internin(pool, text, nullptr);
}

const char *intern(internpool &pool, std::string_view text, const internpool &shared) {
  return internin(pool, text, &shared);
}

const char *findinterned(const internpool &pool, std::string_view text) {
  if (!pool.slotcount)
    return nullptr;
  return pool.slots[slotof(pool, text)];
}
