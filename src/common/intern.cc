// intern.cc: a hash set of the names seen so far, each stored once in large
// blocks that live until the program ends.
#include "common/intern.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/alloc.h"

namespace {

const size_t BLOCKSIZE = 64 * 1024;

// The texts live in blocks that are never freed; each block starts with a
// link to the one made before it, so every block stays reachable.
char *block = nullptr;
size_t blockused = 0;
size_t blockroom = 0;

const char *store(std::string_view text) {
  size_t need = text.size() + 1;
  if (need > blockroom - blockused) {
    size_t size = need + sizeof(char *) > BLOCKSIZE ? need + sizeof(char *) : BLOCKSIZE;
    char *fresh = static_cast<char *>(mustalloc(size, "(intern)"));
    memcpy(fresh, &block, sizeof(char *));
    block = fresh;
    blockused = sizeof(char *);
    blockroom = size;
  }
  char *copy = block + blockused;
  memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  blockused += need;
  return copy;
}

// Open addressing over a power-of-two table, kept at most half full.
const char **slots = nullptr;
size_t slotcount = 0;
size_t used = 0;

uint64_t hash(std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text)
    h = (h ^ c) * 1099511628211ull;
  return h;
}

void grow() {
  size_t newcount = slotcount ? slotcount * 2 : 1024;
  const char **fresh = static_cast<const char **>(mustalloc(newcount * sizeof(char *), "(intern)"));
  memset(fresh, 0, newcount * sizeof(char *));
  for (size_t i = 0; i < slotcount; i++) {
    if (!slots[i])
      continue;
    size_t j = hash(slots[i]) & (newcount - 1);
    while (fresh[j])
      j = (j + 1) & (newcount - 1);
    fresh[j] = slots[i];
  }
  free(slots);
  slots = fresh;
  slotcount = newcount;
}

}  // namespace

const char *intern(std::string_view text) {
  if (2 * (used + 1) > slotcount)
    grow();
  size_t i = hash(text) & (slotcount - 1);
  while (const char *found = slots[i]) {
    if (strlen(found) == text.size() && !memcmp(found, text.data(), text.size()))
      return found;
    i = (i + 1) & (slotcount - 1);
  }
  const char *copy = store(text);
  slots[i] = copy;
  used++;
  return copy;
}
