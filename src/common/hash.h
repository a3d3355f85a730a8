// hash.h: a fast 64-bit hash of bytes (the public XXH64 algorithm), for
// telling whether two texts are the same, never for secrecy.
#pragma once

#include <cstddef>
#include <cstdint>

// The hash of size bytes at data, fed in one piece.
uint64_t hashbytes(const void *data, size_t size, uint64_t seed = 0);

// The same hash fed in pieces: the result of final after update(a),
// update(b) is hashbytes of a followed by b.
class streamhash {
 public:
  explicit streamhash(uint64_t seed = 0);
  void update(const void *data, size_t size);
  uint64_t final() const;

 private:
  uint64_t lanes[4];
  uint64_t seed;
  uint64_t total = 0;
  unsigned char pending[32];
  size_t pendingsize = 0;
};
