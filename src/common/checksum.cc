// checksum.cc: the image checksum.  Each 64-byte stripe feeds lane j the
// product of the low and high 32 bits of word j XOR a key that depends on
// the stripe's place in its block, and lane j^1 the word itself, so a
// changed word always changes a sum.  After 16 stripes every lane is
// stirred by a shift, a key and an odd multiplier (a bijection, so nothing
// is lost), which makes the place of a block count.  The last partial
// stripe is padded with zeros and the length goes into the fold, which
// mixes the lanes one by one with bijective steps.
#include "common/checksum.h"

#include <cstring>

#include "common/hashmix.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUORVEX_WIDECHECK 1
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
// The C library has already asked the processor at start-up; libgcc's
// __builtin_cpu_supports would ask again (cpuid, slow in a virtual
// machine) in a constructor of its own at every start.  (The header is C:
// clang's C++ does not take its _Bool.)
#include <sys/platform/x86.h>
#define QUORVEX_LIBCCPU 1
#endif
#endif

namespace {

const unsigned LANES = 8, STRIPE = 64, STRIPES = 16;  // stripes per block

// Keys: a splitmix64 sequence, STRIPES - 1 + LANES for the stripes (each
// stripe uses LANES of them from its place on) and LANES for the stirring.
struct keytable {
  uint64_t k[STRIPES - 1 + 2 * LANES];
  constexpr keytable() : k() {
    uint64_t x = 0x51A7E5C0FFEE1234ull;
    for (uint64_t &v : k) {
      x += 0x9E3779B97F4A7C15ull;
      uint64_t z = x;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      v = z ^ (z >> 31);
    }
  }
};
constexpr keytable KEYS;
const uint64_t *const STIRKEYS = KEYS.k + STRIPES - 1 + LANES;

using namespace hashmix;

const uint64_t STIR = 0x9E3779B1ull;

void stripeportable(uint64_t *acc, const unsigned char *p, unsigned s) {
  for (unsigned j = 0; j < LANES; j++) {
    uint64_t w = read64(p + 8 * j);
    uint64_t k = w ^ KEYS.k[s + j];
    acc[j ^ 1] += w;
    acc[j] += (k & 0xFFFFFFFFu) * (k >> 32);
  }
}

void stir(uint64_t *acc) {
  for (unsigned j = 0; j < LANES; j++) {
    uint64_t a = acc[j];
    a ^= a >> 47;
    a ^= STIRKEYS[j];
    acc[j] = a * STIR;
  }
}

// Feeds count whole stripes from p, the first at place *s of its block.
void feedportable(uint64_t *acc, const unsigned char *p, size_t count, unsigned *s) {
  for (size_t i = 0; i < count; i++, p += STRIPE) {
    stripeportable(acc, p, *s);
    if (++*s == STRIPES) {
      stir(acc);
      *s = 0;
    }
  }
}

#if defined(__SSE2__)
// The words' sums go to the other lane of each pair: a sum of swapped pairs
// is the swapped sum, so they are kept apart and swapped once a block.
void feednarrow(uint64_t *acc, const unsigned char *p, size_t count, unsigned *place) {
  __m128i a[LANES / 2], sum[LANES / 2];
  for (unsigned m = 0; m < LANES / 2; m++) {
    a[m] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + 2 * m));
    sum[m] = _mm_setzero_si128();
  }
  auto flush = [&] {
    for (unsigned m = 0; m < LANES / 2; m++) {
      a[m] = _mm_add_epi64(a[m], _mm_shuffle_epi32(sum[m], _MM_SHUFFLE(1, 0, 3, 2)));
      sum[m] = _mm_setzero_si128();
      _mm_storeu_si128(reinterpret_cast<__m128i *>(acc + 2 * m), a[m]);
    }
  };
  unsigned s = *place;
  for (const unsigned char *end = p + count * STRIPE; p != end; p += STRIPE) {
    const uint64_t *key = KEYS.k + s;
    for (unsigned m = 0; m < LANES / 2; m++) {
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * m));
      __m128i k = _mm_xor_si128(d, _mm_loadu_si128(reinterpret_cast<const __m128i *>(key + 2 * m)));
      // The high half of each word under its low half.
      __m128i high = _mm_shuffle_epi32(k, _MM_SHUFFLE(3, 3, 1, 1));
      a[m] = _mm_add_epi64(a[m], _mm_mul_epu32(k, high));
      sum[m] = _mm_add_epi64(sum[m], d);
    }
    if (++s == STRIPES) {
      flush();
      stir(acc);
      for (unsigned m = 0; m < LANES / 2; m++)
        a[m] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + 2 * m));
      s = 0;
    }
  }
  flush();
  *place = s;
}
#else
void feednarrow(uint64_t *acc, const unsigned char *p, size_t count, unsigned *s) {
  feedportable(acc, p, count, s);
}
#endif

#if QUORVEX_WIDECHECK
// The same with AVX2, a stripe in two steps; the pairs of lanes stay within
// the 128-bit halves, so the shuffles are the same.
__attribute__((target("avx2"))) inline void flushwide(__m256i *a, __m256i *sum, uint64_t *acc) {
  for (unsigned m = 0; m < 2; m++) {
    a[m] = _mm256_add_epi64(a[m], _mm256_shuffle_epi32(sum[m], _MM_SHUFFLE(1, 0, 3, 2)));
    sum[m] = _mm256_setzero_si256();
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(acc + 4 * m), a[m]);
  }
}

__attribute__((target("avx2"))) void feedwide(uint64_t *acc, const unsigned char *p,
                                              size_t count, unsigned *place) {
  __m256i a[2], sum[2];
  for (unsigned m = 0; m < 2; m++) {
    a[m] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(acc + 4 * m));
    sum[m] = _mm256_setzero_si256();
  }
  unsigned s = *place;
  for (const unsigned char *end = p + count * STRIPE; p != end; p += STRIPE) {
    const uint64_t *key = KEYS.k + s;
    for (unsigned m = 0; m < 2; m++) {
      __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * m));
      __m256i k =
          _mm256_xor_si256(d, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(key + 4 * m)));
      __m256i high = _mm256_shuffle_epi32(k, _MM_SHUFFLE(3, 3, 1, 1));
      a[m] = _mm256_add_epi64(a[m], _mm256_mul_epu32(k, high));
      sum[m] = _mm256_add_epi64(sum[m], d);
    }
    if (++s == STRIPES) {
      flushwide(a, sum, acc);
      stir(acc);
      for (unsigned m = 0; m < 2; m++)
        a[m] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(acc + 4 * m));
      s = 0;
    }
  }
  flushwide(a, sum, acc);
  *place = s;
}

bool haswide() {
#if QUORVEX_LIBCCPU
  static const bool wide = CPU_FEATURE_ACTIVE(AVX2);
#else
  static const bool wide = __builtin_cpu_supports("avx2");
#endif
  return wide;
}
#endif

void feed(uint64_t *acc, const unsigned char *p, size_t count, unsigned *s) {
#if QUORVEX_WIDECHECK
  if (haswide()) {
    feedwide(acc, p, count, s);
    return;
  }
#endif
  feednarrow(acc, p, count, s);
}

void startlanes(uint64_t *acc) {
  for (unsigned j = 0; j < LANES; j++)
    acc[j] = P1 * (j + 1);
}

// The last partial stripe (padded with zeros), then the lanes folded into
// the length one at a time.
uint64_t finish(const uint64_t *lanes, unsigned s, uint64_t total, const unsigned char *rest,
                size_t restsize) {
  uint64_t acc[LANES];
  memcpy(acc, lanes, sizeof acc);
  if (restsize) {
    unsigned char last[STRIPE] = {};
    memcpy(last, rest, restsize);
    stripeportable(acc, last, s);
  }
  uint64_t h = total * P1 + P3;
  for (unsigned j = 0; j < LANES; j++) {
    uint64_t x = rotl(acc[j] * P2, 31) * P1;
    h = rotl(h ^ x, 27) * P1 + P4;
  }
  return avalanche(h);
}

template <class feeder>
uint64_t checkwith(feeder f, const void *data, size_t size) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  uint64_t acc[LANES];
  startlanes(acc);
  unsigned s = 0;
  size_t whole = size / STRIPE;
  f(acc, p, whole, &s);
  return finish(acc, s, size, p + whole * STRIPE, size - whole * STRIPE);
}

}  // namespace

uint64_t checkbytes(const void *data, size_t size) {
  return checkwith(feed, data, size);
}

uint64_t checkbyteswith(checkstep step, const void *data, size_t size) {
  switch (step) {
    case checkstep::portable:
      return checkwith(feedportable, data, size);
    case checkstep::narrow:
      return checkwith(feednarrow, data, size);
    case checkstep::wide:
#if QUORVEX_WIDECHECK
      if (haswide())
        return checkwith(feedwide, data, size);
#endif
      break;
  }
  return checkbytes(data, size);
}

bool checkstepavailable(checkstep step) {
#if QUORVEX_WIDECHECK
  return step != checkstep::wide || haswide();
#else
  return step != checkstep::wide;
#endif
}

streamcheck::streamcheck() {
  startlanes(lanes);
}

void streamcheck::update(const void *data, size_t size) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  total += size;
  if (pendingsize) {
    size_t take = sizeof pending - pendingsize;
    if (take > size)
      take = size;
    memcpy(pending + pendingsize, p, take);
    pendingsize += take;
    p += take;
    size -= take;
    if (pendingsize < sizeof pending)
      return;
    feed(lanes, pending, 1, &stripe);
    pendingsize = 0;
  }
  size_t whole = size / STRIPE;
  feed(lanes, p, whole, &stripe);
  pendingsize = size - whole * STRIPE;
  memcpy(pending, p + whole * STRIPE, pendingsize);
}

uint64_t streamcheck::final() const {
  return finish(lanes, stripe, total, pending, pendingsize);
}
