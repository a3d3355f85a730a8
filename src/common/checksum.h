// checksum.h: the checksum of a database image, made for speed over a few
// hundred kilobytes at every start: eight 64-bit lanes fed with products of
// the two halves of each keyed word (four lanes a step with SSE2, eight
// with AVX2), stirred every 1 KiB, folded with the length at the end.  Any change to the bytes
// changes it but with a chance near 2^-64; it is no defence against anyone
// who wants a match.
#pragma once

#include <cstddef>
#include <cstdint>

// The checksum of size bytes at data, fed in one piece.
uint64_t checkbytes(const void *data, size_t size);

// The same fed in pieces: final after update(a), update(b) is checkbytes of
// a followed by b.
class streamcheck {
 public:
  streamcheck();
  void update(const void *data, size_t size);
  uint64_t final() const;

 private:
  uint64_t lanes[8];
  uint64_t total = 0;
  unsigned stripe = 0;  // within the current 1 KiB block
  unsigned char pending[64];
  size_t pendingsize = 0;
};

// The ways of feeding stripes, which must all give the same: plain 64-bit
// arithmetic, SSE2 (or plain where there is none) and AVX2 where the
// processor has it.  checkbytes takes the widest; the tests compare them.
enum class checkstep { portable, narrow, wide };
bool checkstepavailable(checkstep step);
uint64_t checkbyteswith(checkstep step, const void *data, size_t size);
