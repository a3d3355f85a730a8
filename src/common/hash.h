// hash.h: a fast 64-bit hash of bytes (the public XXH64 algorithm), for
// telling whether two texts are the same, never for secrecy.
#pragma once

#include <cstddef>
#include <cstdint>

// The hash of size bytes at data, fed in one piece.
uint64_t hashbytes(const void *data, size_t size, uint64_t seed = 0);

