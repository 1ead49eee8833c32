#include "namebase/name_base.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "namebase/hash_name.h"
#include "namebase/testing/utf16_bytes.h"
#include "namebase/split_lines.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond {
namespace {

using zond::testing::TestFolder;

TEST(NameBase, IndexesEveryNonEmptyLineTheLastOneToo) {
  const NameBase base({"Data/a.txt", "", "Data/b.txt", "", "Data/last.txt"});
  EXPECT_EQ(base.LineCount(), 5u);
  EXPECT_EQ(base.RecordCount(), 3u);
  EXPECT_EQ(base.Find(HashName("Data/a.txt")), 0u);
  EXPECT_EQ(base.Find(HashName("Data/b.txt")), 2u);
  EXPECT_EQ(base.Find(HashName("Data/last.txt")), 4u);
  EXPECT_EQ(base.Find(HashName("")), std::nullopt) << "empty lines name nothing";
  EXPECT_EQ(base.ResolveEntryName(HashName("")), UnknownName(HashName("")));
  EXPECT_EQ(base.Line(1), "");
}

TEST(NameBase, OneLineIsIndexed) {
  const NameBase base({"only"});
  EXPECT_EQ(base.RecordCount(), 1u);
  EXPECT_EQ(base.ResolveEntryName(HashName("only")), "only");
}

TEST(NameBase, TheLowestLineOfAHashWins) {
  const NameBase base({"x", "dup", "y", "dup"});
  EXPECT_EQ(base.RecordCount(), 4u);
  EXPECT_EQ(base.Find(HashName("dup")), 1u);
}

TEST(NameBase, TheLowestLineWinsAmongManyRepeats) {
  // 1000 names, each on three scattered lines; the answer is the first line a linear scan
  // from the top finds.
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) lines.push_back("Data/n" + std::to_string(i * 7 % 1000));
  const NameBase base(lines);
  EXPECT_EQ(base.RecordCount(), 3000u);
  for (size_t k = 0; k < lines.size(); ++k) {
    const auto first = static_cast<size_t>(std::find(lines.begin(), lines.end(), lines[k]) -
                                           lines.begin());
    ASSERT_EQ(base.Find(HashName(lines[k])), first) << lines[k];
  }
}

TEST(NameBase, UnknownHashesGetTheUnknownName) {
  const NameBase base({"a", "b"});
  struct Case {
    uint32_t hash;
    const char* name;
  } const cases[] = {{0, "__Unknown/00000000"}, {0xDEADBEEFu, "__Unknown/DEADBEEF"}, {0x1F, "__Unknown/0000001F"}};
  for (const Case& c : cases) {
    if (base.Find(c.hash)) continue;  // cannot be a known name's hash for the test to hold
    EXPECT_EQ(base.ResolveEntryName(c.hash), c.name);
  }
  EXPECT_EQ(NameBase().ResolveEntryName(HashName("a")), UnknownName(HashName("a")));
  EXPECT_EQ(NameBase().RecordCount(), 0u);
}

TEST(NameBase, LineOutOfRangeFails) {
  const NameBase base({"a", "b"});
  EXPECT_EQ(base.Line(1), "b");
  for (size_t index : {size_t{2}, size_t{7}}) {
    try {
      base.Line(index);
      ADD_FAILURE() << index;
    } catch (const Failure& failure) {
      EXPECT_EQ(std::string(failure.what()), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
}

TEST(NameBase, PausesWhileBuilding) {
  std::vector<std::string> lines;
  for (int i = 0; i < 50000; ++i) lines.push_back("Data/file" + std::to_string(i));
  int pauses = 0;
  const NameBase base(lines, [&] { ++pauses; });
  EXPECT_GE(pauses, 1);
  EXPECT_EQ(base.RecordCount(), lines.size());
  EXPECT_EQ(base.Find(HashName("Data/file49999")), 49999u);
}

// The read comes in pieces with the pause between them (so a window answers while a file of
// millions of names is read); the split and the build pause by the clock. The pause only
// counts here; what it does (the window's messages) is the caller's.
TEST(LoadNameBaseFile, PausesWhileTheFileIsReadSplitAndBuilt) {
  TestFolder dir;
  std::string text;
  for (int i = 0; i < 600000; ++i) text += "Data/region_" + std::to_string(i % 97) + "/file" + std::to_string(i) + ".dat\r\n";
  const std::string path = dir.Write("FileNames.list", text);
  int pauses = 0;
  const NameBase base = LoadNameBaseFile(path, [&] { ++pauses; });
  EXPECT_GE(static_cast<size_t>(pauses), text.size() / platform::kWholeFilePiece);  // the read's alone
  EXPECT_EQ(base.LineCount(), 600000u);
  EXPECT_EQ(base.Find(HashName("Data/region_0/file0.dat")), 0u);
  EXPECT_EQ(SplitLines(text, [] {}), SplitLines(text));  // the pause changes nothing
  EXPECT_GE(text.size(), 3 * platform::kWholeFilePiece);  // so the read has pieces
}

TEST(LoadNameBaseFile, SplitsAndIndexesTheFile) {
  TestFolder dir;
  const NameBase base = LoadNameBaseFile(dir.Write("FileNames.list", "a/x.txt\r\nb/y.txt\n\nc/z.txt"));
  EXPECT_EQ(base.LineCount(), 4u);
  EXPECT_EQ(base.RecordCount(), 3u);
  EXPECT_EQ(base.ResolveEntryName(HashName("c/z.txt")), "c/z.txt");
  EXPECT_EQ(LoadNameBaseFile(dir.Write("empty.list", "")).RecordCount(), 0u);
}

// Notepad's byte-order mark before the first name: the first name resolves as written.
TEST(LoadNameBaseFile, SkipsAByteOrderMarkAtTheStart) {
  TestFolder dir;
  const NameBase base = LoadNameBaseFile(dir.Write("FileNames.list", "\xEF\xBB\xBF" "first.txt\r\nsecond.txt\r\n"));
  EXPECT_EQ(base.RecordCount(), 2u);
  EXPECT_EQ(base.Find(HashName("first.txt")), 0u);
  EXPECT_EQ(base.Line(0), "first.txt");
}

// Saved as "Unicode" or "Unicode big endian": the lines are their UTF-8 text, and a name is
// found by the hash of its UTF-8 bytes.
TEST(LoadNameBaseFile, ReadsAUtf16FileAsItsUtf8Lines) {
  TestFolder dir;
  const std::string theme = "\xD0\xBC\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0/\xD1\x82\xD0\xB5\xD0\xBC\xD0\xB0.ogg";
  for (const bool big_endian : {false, true}) {
    const std::u16string text = u"\u043C\u0443\u0437\u044B\u043A\u0430/\u0442\u0435\u043C\u0430.ogg\r\nsfx\\door.wav\r\n";
    const NameBase base = LoadNameBaseFile(dir.Write("FileNames.list", testing::Utf16Bytes(text, big_endian)));
    EXPECT_EQ(base.RecordCount(), 2u) << big_endian;
    EXPECT_EQ(base.Find(HashName(theme)), 0u) << big_endian;
    EXPECT_EQ(base.ResolveEntryName(HashName("sfx\\door.wav")), "sfx\\door.wav") << big_endian;
  }
}

TEST(LoadNameBaseFile, MissingFileFailsAndTheOldBaseStays) {
  TestFolder dir;
  NameBase base = LoadNameBaseFile(dir.Write("FileNames.list", "kept\n"));
  const std::string missing = dir / "gone.list";
  try {
    base = LoadNameBaseFile(missing);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_THAT(failure.what(), ::testing::StartsWith("Cannot open file \"" + platform::AbsolutePath(missing) + "\". "));
  }
  EXPECT_EQ(base.ResolveEntryName(HashName("kept")), "kept");
}

TEST(LoadNameBaseFile, FileOpenForWritingCannotBeLoadedOnWindows) {
  if (platform::PathSeparator() != '\\') GTEST_SKIP() << "POSIX has no sharing modes";
  TestFolder dir;
  const std::string path = dir.Write("FileNames.list", "a\n");
  std::ofstream writer(path, std::ios::app);
  EXPECT_THROW(LoadNameBaseFile(path), Failure);
}

TEST(DefaultNameBasePath, LiesInTheExecutablesFolderWhateverTheCurrentFolder) {
  const std::string path = DefaultNameBasePath();
  const char separator = platform::PathSeparator();
  EXPECT_THAT(path, ::testing::StartsWith(platform::ExecutableFolder()));
  EXPECT_THAT(path, ::testing::EndsWith(std::string(1, separator) + "Projects" + separator + "FileNames.list"));
  TestFolder elsewhere;
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path());
  const std::string from_elsewhere = DefaultNameBasePath();
  std::filesystem::current_path(here);
  EXPECT_EQ(from_elsewhere, path);
}

// The form is built and read back in one place: what UnknownName writes parses to its hash.
TEST(ParseUnknownName, ReadsBackExactlyTheUnknownForm) {
  const struct {
    const char* name;
    std::optional<uint32_t> hash;
  } cases[] = {
      {"__Unknown/ABCDEF01", 0xABCDEF01u},
      {"__Unknown/abcdef01", 0xABCDEF01u},
      {"__Unknown/00000000", 0u},
      {"__Unknown/FFFFFFFF", 0xFFFFFFFFu},
      {"__Unknown/ABCDEF0", std::nullopt},     // seven digits
      {"__Unknown/ABCDEF012", std::nullopt},   // nine
      {"__Unknown/ABCDEFGH", std::nullopt},
      {"__unknown/ABCDEF01", std::nullopt},
      {"x/__Unknown/ABCDEF01", std::nullopt},
      {"__Unknown\\ABCDEF01", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseUnknownName(c.name), c.hash) << c.name;
  for (const uint32_t hash : {0u, 1u, 0x80000000u, 0xDEADBEEFu})
    EXPECT_EQ(ParseUnknownName(UnknownName(hash)), hash);
}

}  // namespace
}  // namespace zond
