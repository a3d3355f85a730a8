// hash_test.cc: the hash gives the published XXH64 values, and feeding it
// in pieces gives the same as in one.
#include "common/hash.h"

#include <gtest/gtest.h>

#include <string>

TEST(hash, publishedvalues) {
  EXPECT_EQ(0xEF46DB3751D8E999ull, hashbytes("", 0));
  EXPECT_EQ(0xD24EC4F1A98C6E5Bull, hashbytes("a", 1));
  EXPECT_EQ(0x44BC2CF5AD770999ull, hashbytes("abc", 3));
}

TEST(hash, piecesgivethesame) {
  std::string text;
  for (int i = 0; i < 1000; i++)
    text += static_cast<char>(i * 37 + i / 7);
  for (size_t piece : {1, 3, 31, 32, 33, 64, 999}) {
    SCOPED_TRACE(piece);
    streamhash h;
    for (size_t at = 0; at < text.size(); at += piece)
      h.update(text.data() + at, std::min(piece, text.size() - at));
    EXPECT_EQ(hashbytes(text.data(), text.size()), h.final());
  }
  // One byte changed changes the hash.
  std::string other = text;
  other[500] ^= 1;
  EXPECT_NE(hashbytes(text.data(), text.size()), hashbytes(other.data(), other.size()));
}
