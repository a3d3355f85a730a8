// hash.cc: XXH64: four lanes of multiply-rotate rounds over 32-byte
// stripes, merged and mixed with the tail and the length.
#include "common/hash.h"

#include <cstring>

#include "common/hashmix.h"

namespace {

using namespace hashmix;

inline uint32_t read32(const unsigned char *p) {
  uint32_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

// Unsigned arithmetic wraps modulo 2^64 here and in the steps below, and the hash depends on that
// wrap.
inline uint64_t round(uint64_t acc, uint64_t input) {
  acc += input * P2;
  acc = rotl(acc, 31);
  return acc * P1;
}

inline uint64_t merge(uint64_t acc, uint64_t lane) {
  acc ^= round(0, lane);
  return acc * P1 + P4;
}

// With the default seed of 0 the last lane wraps below zero, which is well defined for unsigned
// values.
void startlanes(uint64_t *v, uint64_t seed) {
  v[0] = seed + P1 + P2;
  v[1] = seed + P2;
  v[2] = seed;
  v[3] = seed - P1;
}

// Feeds whole stripes; returns where the unfed rest starts.
const unsigned char *stripes(uint64_t *v, const unsigned char *p, const unsigned char *end) {
  uint64_t a = v[0], b = v[1], c = v[2], d = v[3];
  // Comparing the distance left, not p + 32 with end, never forms a pointer beyond the buffer. The
  // loop leaves 0 to 31 bytes for finish.
  while (end - p >= 32) {
    a = round(a, read64(p));
    b = round(b, read64(p + 8));
    c = round(c, read64(p + 16));
    d = round(d, read64(p + 24));
    p += 32;
  }
  v[0] = a;
  v[1] = b;
  v[2] = c;
  v[3] = d;
  return p;
}

// Takes the tail in 8-byte words, then at most one 4-byte word, then single bytes. For 45 bytes,
// one stripe leaves 13, taken as 8 + 4 + 1. Without a stripe the lanes hold nothing of the input,
// so the seed and P5 start the hash instead.
uint64_t finish(const uint64_t *v, bool striped, uint64_t seed, uint64_t total,
                const unsigned char *p, const unsigned char *end) {
  uint64_t h;
  if (striped) {
    h = rotl(v[0], 1) + rotl(v[1], 7) + rotl(v[2], 12) + rotl(v[3], 18);
    for (int i = 0; i < 4; i++)
      h = merge(h, v[i]);
  } else {
    h = seed + P5;
  }
  h += total;
  for (; end - p >= 8; p += 8) {
    h ^= round(0, read64(p));
    h = rotl(h, 27) * P1 + P4;
  }
  if (end - p >= 4) {
    h ^= static_cast<uint64_t>(read32(p)) * P1;
    h = rotl(h, 23) * P2 + P3;
    p += 4;
  }
  for (; p < end; p++) {
    h ^= *p * P5;
    h = rotl(h, 11) * P1;
  }
  return avalanche(h);
}

}  // namespace

uint64_t hashbytes(const void *data, size_t size, uint64_t seed) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  const unsigned char *end = p + size;
  uint64_t v[4];
  startlanes(v, seed);
  if (size >= 32)
    p = stripes(v, p, end);
  return finish(v, size >= 32, seed, size, p, end);
}
