/*
 * Pins HashName to kerrahash over the name's bytes behind ".\", and Hex8 to eight padded
 * upper-case digits, so a change in either that would break name lookups or unknown names fails
 * here.
 */
#include "namebase/hash_name.h"

#include <gtest/gtest.h>

#include "dulmlib/kerrahash.h"

namespace zond {
namespace {

TEST(HashName, HashesTheNameBehindDotBackslashAndNothingElse) {
  // Covers the empty name, outer blanks and bytes that are not valid UTF-8, which a HashName that
  // trimmed or converted its input would change.
  const std::string names[] = {"",           "a",          "Data/Sound/wind.ogg", "Data\\Sound\\wind.ogg",
                               " blank ",    "\xEF\xBB\xBFname", "\xE9t\xE9.txt",  "UPPER/lower"};
  for (const std::string& name : names) {
    const std::string text = ".\\" + name;
    EXPECT_EQ(HashName(name), kerrahash(text.c_str())) << name;
  }
}

TEST(HashName, KeepsCaseSeparatorsAndBlanks) {
  EXPECT_NE(HashName("Data/x"), HashName("data/x"));
  EXPECT_NE(HashName("Data/x"), HashName("Data\\x"));
  EXPECT_NE(HashName("x "), HashName("x"));
  EXPECT_NE(HashName("x"), kerrahash("x"));
}

TEST(Hex8, GivesEightUpperCaseDigits) {
  struct Case {
    uint32_t value;
    const char* digits;
  } const cases[] = {
      {0, "00000000"},          {0x1A, "0000001A"},       {0xABCDEF01u, "ABCDEF01"},
      {0x80000000u, "80000000"}, {0xFFFFFFFFu, "FFFFFFFF"}, {0x0BADF00Du, "0BADF00D"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex8(c.value), c.digits);
}

}  // namespace
}  // namespace zond
