/*
 * Feeds short literal heads to the signature functions and compares the extension or verdict that
 * comes back. Two tables run with the head passed as the whole entry, one through GuessExtension
 * and one through ContentAgreesWithExtension; a separate test passes an entry size larger than the
 * head, the only way to reach the rule for a character cut off by its end. The tests share no
 * state, so a new case is one more row.
 */
#include "archive/names/content_signature.h"

#include <gtest/gtest.h>

#include <string>

namespace zond {
namespace {

using namespace std::string_literals;

// The s suffix gives each head the full length of its literal. Without it the string would stop at
// the first NUL: "binary\0data" would shrink to "binary", which is plain text, and the row would
// test nothing.
TEST(GuessExtension, EachSignatureAndPlainText) {
  const struct {
    std::string head;
    const char* extension;
  } cases[] = {
      {"DDS \x7C\0\0\0"s, ".dds"},
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, ".png"},
      {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, ".jpg"},
      {"BM\x36\0\x0C\0\0\0\0\0\x36\0\0\0"s, ".bmp"},
      {"GIF87a\x01\0"s, ".gif"},
      {"GIF89a\x01\0"s, ".gif"},
      {"OggS\0\x02"s, ".ogg"},
      {"RIFF\x24\x08\0\0WAVEfmt "s, ".wav"},
      {"ID3\x04\0\0\0\0\0\x21"s, ".mp3"},
      {"<?xml version=\"1.0\"?><a/>"s, ".xml"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>"s, ".xml"},
      {"PK\x03\x04\x14\0\0\0"s, ".zip"},
      {"PK\x05\x06\0\0\0\0"s, ".zip"},
      {"\x1BLuaQ\0\x01\x04"s, ".luac"},
      {"hello = 1\r\n\tworld\n"s, ".txt"},
      {"caf\xC3\xA9 au lait\n"s, ".txt"},      // UTF-8
      {"caf\xE9 au lait\n"s, ".txt"},          // 8-bit text
      {"BMW 320i\n"s, ".txt"},                 // "BM" without the zero reserved bytes is no bitmap
      {"RIFF\x24\x08\0\0AVI LIST"s, ""},       // RIFF of another kind (with NULs: no text)
      {"binary\0data"s, ""},
      {"bell\x07"s, ""},
      {"del\x7F"s, ""},
      {"undefined \x81 byte"s, ""},            // not 8-bit text, not UTF-8
      {""s, ""},
  };
  for (const auto& c : cases) {
    // The size passed is the head's own, so no row can be excused as cut off: the lone \x81 has to
    // fail here.
    EXPECT_EQ(GuessExtension(c.head, c.head.size()), c.extension) << c.head;
  }
}

TEST(GuessExtension, AUtf8CharacterCutByTheEndOfTheHeadIsStillText) {
  // \xE2\x81\x84 cut after two bytes: 0x81 is no 8-bit text, so only the cut makes it text.
  const std::string head = "abc\xE2\x81";
  // Five bytes of a 100-byte entry: the third byte of the character may follow in the rest, so the
  // two seen are accepted.
  EXPECT_EQ(GuessExtension(head, 100), ".txt");
  EXPECT_EQ(GuessExtension(head, head.size()), "") << "the entry ends there: a broken sequence";
  EXPECT_EQ(GuessExtension("abc\xE2\x81!", 100), "") << "a broken sequence inside the head";
  EXPECT_EQ(GuessExtension("", 0), "") << "an empty entry";
}

TEST(ContentAgreesWithExtension, SignaturesTextAndUnknownExtensions) {
  const struct {
    std::string head;
    const char* extension;
    bool agrees;
  } cases[] = {
      {"DDS \x7C\0\0\0"s, ".dds", true},
      {"DDS \x7C\0\0\0"s, ".DDS", true},
      {"DDS \x7C\0\0\0"s, ".png", false},
      {"\xFF\xD8\xFF\xE0"s, ".jpeg", true},
      {"plain words\n"s, ".txt", true},
      {"plain words\n"s, ".lua", true},
      {"plain words\n"s, ".cfg", true},
      {"plain words\n"s, ".dds", false},
      {"<?xml version=\"1.0\"?>"s, ".xml", true},
      {"<?xml version=\"1.0\"?>"s, ".txt", true},
      {"\x1BLuaQ\0"s, ".lua", true},
      {"\x1BLuaQ\0"s, ".txt", false},
      {"plain words\n"s, ".dat", false},  // nothing can agree with an extension the table lacks
      {"binary\0data"s, ".bin", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ContentAgreesWithExtension(c.head, c.head.size(), c.extension), c.agrees)
        << c.head << " " << c.extension;
  }
  // Capitals must not matter here either, just as ".DDS" agrees in the table above.
  EXPECT_TRUE(IsCheckableExtension(".Lua"));
  EXPECT_TRUE(IsCheckableExtension(".jpeg"));
  EXPECT_FALSE(IsCheckableExtension(".dat"));
  EXPECT_FALSE(IsCheckableExtension(""));
}

}  // namespace
}  // namespace zond
