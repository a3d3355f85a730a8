// checksum_test.cc: the image checksum is the same fed in pieces or in one,
// by every way of feeding it, and changes with any bit, any swap
// of words or blocks, and the length.
#include "common/checksum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

std::string sample(size_t size) {
  std::string text;
  uint64_t x = 12345;
  for (size_t i = 0; i < size; i++) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    text += static_cast<char>(x >> 56);
  }
  return text;
}

uint64_t sum(const std::string &s) {
  return checkbytes(s.data(), s.size());
}

}  // namespace

TEST(checksum, piecesandpathsgivethesame) {
  for (size_t size : {0, 1, 63, 64, 65, 1023, 1024, 1025, 5000}) {
    std::string text = sample(size);
    SCOPED_TRACE(size);
    for (checkstep step : {checkstep::portable, checkstep::narrow, checkstep::wide}) {
      if (checkstepavailable(step)) {
        EXPECT_EQ(checkbyteswith(step, text.data(), text.size()), sum(text));
      }
    }
    for (size_t piece : {1, 7, 63, 64, 65, 1000}) {
      SCOPED_TRACE(piece);
      streamcheck c;
      for (size_t at = 0; at < text.size(); at += piece)
        c.update(text.data() + at, std::min(piece, text.size() - at));
      EXPECT_EQ(sum(text), c.final());
    }
  }
}

TEST(checksum, everychangeshows) {
  // Every single bit of 3 KiB, on varied bytes and on zeros.
  for (const std::string &base : {sample(3000), std::string(3000, '\0')}) {
    uint64_t original = sum(base);
    std::set<uint64_t> seen{original};
    for (size_t i = 0; i < base.size(); i++)
      for (int b = 0; b < 8; b++) {
        std::string flipped = base;
        flipped[i] ^= static_cast<char>(1 << b);
        seen.insert(sum(flipped));
      }
    EXPECT_EQ(1 + base.size() * 8, seen.size());
  }
  // Two top bits flipped in one lane of two stripes: cancel in a plain sum.
  std::string zeros(4096, '\0'), twice = zeros;
  twice[7] ^= '\x80';
  twice[64 + 7] ^= '\x80';
  EXPECT_NE(sum(zeros), sum(twice));
  // Words, stripes and whole blocks in another order; a longer run of zeros.
  std::string text = sample(4096);
  std::string words = text, stripes = text, blocks = text;
  std::swap_ranges(words.begin() + 8, words.begin() + 16, words.begin() + 80);
  std::swap_ranges(stripes.begin(), stripes.begin() + 64, stripes.begin() + 64);
  std::swap_ranges(blocks.begin(), blocks.begin() + 1024, blocks.begin() + 2048);
  std::set<uint64_t> orders{sum(text), sum(words), sum(stripes), sum(blocks),
                            sum(zeros), sum(zeros + std::string(8, '\0'))};
  EXPECT_EQ(6u, orders.size());
}
