// hash_test.cc: the hash gives the published XXH64 values and tells texts
// one byte apart.
#include "common/hash.h"

#include <gtest/gtest.h>

#include <string>

TEST(hash, publishedvalues) {
  EXPECT_EQ(0xEF46DB3751D8E999ull, hashbytes("", 0));
  EXPECT_EQ(0xD24EC4F1A98C6E5Bull, hashbytes("a", 1));
  EXPECT_EQ(0x44BC2CF5AD770999ull, hashbytes("abc", 3));
}

TEST(hash, onebytechangesthehash) {
  std::string text;
  for (int i = 0; i < 1000; i++)
    text += static_cast<char>(i * 37 + i / 7);
  std::string other = text;
  other[500] ^= 1;
  EXPECT_NE(hashbytes(text.data(), text.size()), hashbytes(other.data(), other.size()));
}
