// The encoding checks, the decoder of --name-encoding and the name rule of path texts.
#include "platform/text.h"

#include <gtest/gtest.h>

#include "platform/failure.h"

namespace zond::platform {
namespace {

// "музыка" in UTF-8, in Windows-1251 and in KOI8-R; "café" in Windows-1252.
const std::string kMusicUtf8 = "\xD0\xBC\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0";
const std::string kMusic1251 = "\xEC\xF3\xE7\xFB\xEA\xE0";
const std::string kMusicKoi8 = "\xCD\xD5\xDA\xD9\xCB\xC1";
const std::string kCafe1252 = "caf\xE9";
const std::string kCafeUtf8 = "caf\xC3\xA9";

TEST(IsUtf8, TakesWellFormedSequencesOnly) {
  const struct {
    std::string text;
    bool utf8;
  } kCases[] = {
      {"", true},
      {"plain/ascii.txt", true},
      {kMusicUtf8, true},
      {"\xE2\x82\xAC", true},          // U+20AC
      {"\xF0\x9F\x8E\xB5", true},      // U+1F3B5
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF, the last
      {kMusic1251, false},
      {kCafe1252, false},
      {"\xC0\xAF", false},             // an overlong '/'
      {"\xE0\x80\xAF", false},         // another
      {"\xED\xA0\x80", false},         // a surrogate
      {"\xF4\x90\x80\x80", false},     // past U+10FFFF
      {"\xD0", false},                 // cut off
      {"\xD0\x41", false},             // no continuation
      {"\x80", false},                 // a lone continuation
  };
  for (const auto& c : kCases) EXPECT_EQ(IsUtf8(c.text), c.utf8) << c.text;
  EXPECT_FALSE(HasNonAscii("a/b\\c.txt"));
  EXPECT_TRUE(HasNonAscii(kCafe1252));
}

TEST(TextDecoder, DecodesNamedEncodingsToUtf8) {
  const struct {
    const char* encoding;
    std::string bytes;
    std::string utf8;
  } kCases[] = {
      {"cp1251", kMusic1251 + "/theme.ogg", kMusicUtf8 + "/theme.ogg"},
      {"CP1251", kMusic1251, kMusicUtf8},
      {"windows-1251", kMusic1251, kMusicUtf8},
      {"koi8-r", kMusicKoi8, kMusicUtf8},
      {"cp1252", kCafe1252, kCafeUtf8},
      {"utf-8", kCafeUtf8, kCafeUtf8},
      {"utf-8", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},  // a byte the encoding lacks: U+FFFD
      {"cp1251", "", ""},
      {"utf-8", std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},  // a NUL would cut a path short
  };
  for (const auto& c : kCases) {
    const TextDecoder decoder(c.encoding);
    EXPECT_EQ(decoder.ToUtf8(c.bytes), c.utf8) << c.encoding;
  }
}

TEST(TextEncoder, WritesUtf8TextInANamedEncodingOrSaysItCannot) {
  const struct {
    const char* encoding;
    std::string utf8;
    std::optional<std::string> bytes;
  } kCases[] = {
      {"cp1251", kMusicUtf8 + "/theme.ogg", kMusic1251 + "/theme.ogg"},
      {"windows-1251", kMusicUtf8, kMusic1251},
      {"koi8-r", kMusicUtf8, kMusicKoi8},
      {"cp1252", kCafeUtf8, kCafe1252},
      {"cp1252", "textures/\xC3\x96lfass.dds", "textures/\xD6lfass.dds"},
      {"utf-8", kCafeUtf8, kCafeUtf8},
      {"cp1252", "plain.txt", "plain.txt"},
      {"cp1251", "", ""},
      {"cp1252", kMusicUtf8, std::nullopt},                  // Cyrillic is not in Windows-1252
      {"cp1251", kCafeUtf8, std::nullopt},                   // nor é in Windows-1251
      {"cp1252", "\xE2\x88\x9E", std::nullopt},              // no best fit ('8' for the infinity sign)
      {"cp1252", kCafe1252, std::nullopt},                   // not UTF-8 to begin with
  };
  for (const auto& c : kCases) {
    const TextEncoder encoder(c.encoding);
    EXPECT_EQ(encoder.FromUtf8(c.utf8), c.bytes) << c.encoding << " " << c.utf8;
  }
  EXPECT_THROW(TextEncoder("no-such-encoding"), Failure);
}

TEST(WithoutNul, ReplacesEveryNulByte) {
  EXPECT_EQ(WithoutNul(std::string("a\0b\0\0", 5)), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(WithoutNul("plain"), "plain");
}

TEST(TextDecoder, AnUnknownEncodingIsAFailure) {
  for (const char* name : {"no-such-encoding", "cp", "windows-", "cp99999"}) {
    try {
      TextDecoder decoder(name);
      ADD_FAILURE() << "no failure for \"" << name << "\"";
    } catch (const Failure& failure) {
      EXPECT_EQ(std::string(failure.what()), std::string("Unknown name encoding \"") + name + "\"");
    }
  }
}

}  // namespace
}  // namespace zond::platform
