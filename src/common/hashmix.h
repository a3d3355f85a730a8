// hashmix.h: the primes and mixing steps of XXH64, shared by the hash of
// texts (common/hash) and the image checksum (common/checksum).
#pragma once

#include <cstdint>
#include <cstring>

namespace hashmix {

const uint64_t P1 = 0x9E3779B185EBCA87ull;
const uint64_t P2 = 0xC2B2AE3D27D4EB4Full;
const uint64_t P3 = 0x165667B19E3779F9ull;
const uint64_t P4 = 0x85EBCA77C2B2AE63ull;
const uint64_t P5 = 0x27D4EB2F165667C5ull;

inline uint64_t rotl(uint64_t x, int r) {
  return (x << r) | (x >> (64 - r));
}

inline uint64_t read64(const unsigned char *p) {
  uint64_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

// The final avalanche: every bit of h reaches every bit of the result.
inline uint64_t avalanche(uint64_t h) {
  h ^= h >> 33;
  h *= P2;
  h ^= h >> 29;
  h *= P3;
  h ^= h >> 32;
  return h;
}

}  // namespace hashmix
