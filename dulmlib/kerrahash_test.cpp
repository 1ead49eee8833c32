#include "dulmlib/kerrahash.h"

#include <gtest/gtest.h>

namespace {

TEST(Kerrahash, MatchesThePublishedFnv1aVectors) {
  // The 32-bit FNV-1a test vectors of the FNV authors.
  struct Case {
    const char* text;
    uint32_t hash;
  } const cases[] = {
      {"", 0x811C9DC5u},    {"a", 0xE40C292Cu},   {"b", 0xE70C2DE5u},     {"c", 0xE60C2C52u},
      {"fo", 0x6222E842u},  {"foo", 0xA9F37ED7u}, {"foob", 0x3F5076EFu},  {"fooba", 0x39AAA18Au},
      {"foobar", 0xBF9CF968u},
  };
  for (const Case& c : cases) EXPECT_EQ(kerrahash(c.text), c.hash) << '"' << c.text << '"';
}

TEST(Kerrahash, TakesBytesAsUnsignedAndFoldsNoCase) {
  // One FNV-1a step from the offset basis: (basis ^ byte) * prime, taken modulo 2^32.
  const auto one_byte = [](unsigned char byte) { return (2166136261u ^ byte) * 16777619u; };
  EXPECT_EQ(kerrahash("\xE9"), one_byte(0xE9));
  EXPECT_EQ(kerrahash("\xFF"), one_byte(0xFF));
  EXPECT_EQ(kerrahash("A"), one_byte('A'));
  EXPECT_NE(kerrahash("A"), kerrahash("a"));
  EXPECT_NE(kerrahash(".\\Data\\x.txt"), kerrahash(".\\data\\x.txt"));
}

TEST(Kerrahash, StopsAtTheNul) {
  const char text[] = "ab\0cd";
  EXPECT_EQ(kerrahash(text), kerrahash("ab"));
}

}  // namespace
