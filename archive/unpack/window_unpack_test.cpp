/*
 * Checks the unpack run against exact event lists: which calls the view receives, in what order,
 * and which files and error text remain. RunCases builds small archives with the expected outcome
 * of each. RunOn runs one and turns a thrown Failure into text; the table is played twice, from
 * memory into a recording output and from a real file into the folder beside it. The other tests
 * cover content, damaged data, refused names, a missing file, a chosen output root and high
 * offsets.
 */
#include "archive/unpack/window_unpack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "archive/output/direct_output.h"
#include "archive/output/output_path.h"
#include "archive/output/testing/recording_output.h"
#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "archive/unpack/testing/recording_view.h"
#include "platform/failure.h"
#include "platform/testing/test_folder.h"

namespace zond {
namespace {

using testing::ArchiveBuilder;
using testing::RecordingView;
using testing::ReadFileBytes;
using testing::TestFolder;
using testing::ZlibCompress;

// Writes down every call of the run, in order.
const std::map<uint32_t, std::string> kNames = {
    {1, "music/theme.ogg"}, {2, "readme.txt"}, {3, "music/deep/other.ogg"}, {4, "readme.txt"}};

// A hash outside kNames becomes a name under __Unknown/ with eight hex digits, so 7 gives
// __Unknown/00000007. The buffer holds those digits and the terminating null.
std::string Resolve(uint32_t hash) {
  const auto it = kNames.find(hash);
  if (it != kNames.end()) return it->second;
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X", hash);
  return std::string("__Unknown/") + digits;
}

// The row an entry should produce. The numbers stand in the row's order, offset, zsize, size,
// while the records given to AddRecord put size before zsize: {2, 36, 70000, 0} shows as 36, 0,
// 70000.
struct Expected {
  std::string name;
  uint32_t offset, zsize, size;
};

const std::string kTitle = "Halvorn ZOND Unpacker";
const std::string kSuccess = "Box ZOND Archive Successfully Unpacked.|Information|information";

// The events of a run over a.zond whose entries all succeed (or the last one fails).
std::vector<std::string> RunEvents(const std::vector<Expected>& entries, bool last_fails = false) {
  std::vector<std::string> e = {"ClearRows", "Status ", "Caption " + kTitle + " - [a.zond]"};
  for (size_t i = 0; i < entries.size(); ++i) {
    const Expected& x = entries[i];
    char offset[9];
    std::snprintf(offset, sizeof offset, "%08X", x.offset);
    e.push_back("Caption " + kTitle + " - [a.zond] [" + std::to_string(i + 1) + "/" +
                std::to_string(entries.size()) + "]");
    e.push_back("Status " + x.name);
    e.push_back("Row " + x.name + "|" + offset + "|" + std::to_string(x.zsize) + "|" +
                std::to_string(x.size));
    // A failing entry throws before the run reaches its pause, so it has no Process event, and the
    // empty status and success box do not follow either.
    if (!(last_fails && i + 1 == entries.size())) e.push_back("Process");
  }
  if (!last_fails) {
    e.push_back("Status ");
    e.push_back(kSuccess);
  }
  return e;
}

struct RunResult {
  std::vector<std::string> events;
  // Empty when no Failure was thrown, which includes a rejected header: that one shows only as a
  // box among the events.
  std::string error;
};

// The archive in memory, named a.zond, into the recorder.
ArchiveToUnpack InMemory(const ArchiveBuilder& builder) {
  // Copied out of the builder and then held by value in the lambda, so the archive can still be
  // opened after the builder is gone.
  const std::string bytes = builder.Bytes();
  return {"a.zond", [bytes]() -> std::unique_ptr<ByteSource> {
            return std::make_unique<MemorySource>(bytes);
          }};
}

RunResult RunOn(const ArchiveToUnpack& archive, EntryOutput& output,
                const NameResolver& resolve = Resolve) {
  RunResult r;
  RecordingView view;
  try {
    RunUnpack(archive, view, resolve, output);
  } catch (const Failure& f) {
    r.error = f.what();
  }
  r.events = view.events;
  return r;
}

// The archive file at archive_path into the folder beside it, as the window unpacks it.
RunResult RunOn(const std::string& archive_path) {
  DirectOutput output(OutputRoot(archive_path));
  return RunOn(FileToUnpack(archive_path), output);
}

struct RunCase {
  const char* what;
  ArchiveBuilder archive;
  std::vector<std::string> events;
  std::string error;
  std::string files;  // every file written afterwards
};

// Offsets follow from the layout: data begins after 20 bytes of header and 16 for each record, so
// at 36 for one entry, 52 for two and 68 for three. In the first case "theme" takes 5 bytes from
// 68, the packed text starts at 73 and the empty entry at 73 + zsize, which is computed because it
// depends on zlib's output.
std::vector<RunCase> RunCases() {
  const std::string text = testing::CompressibleBytes(70000);
  const std::string packed = ZlibCompress(text);
  const auto zsize = static_cast<uint32_t>(packed.size());
  std::vector<RunCase> cases;
  {
    ArchiveBuilder b;
    b.AddStored(1, "theme").AddCompressed(2, packed, 70000).AddStored(3, "");
    cases.push_back({"three entries, stored, compressed, empty", b,
                     RunEvents({{"music/theme.ogg", 68, 5, 5},
                                {"readme.txt", 73, zsize, 70000},
                                {"music/deep/other.ogg", 73 + zsize, 0, 0}}),
                     "", "music/deep/other.ogg\nmusic/theme.ogg\nreadme.txt\n"});
  }
  {
    ArchiveBuilder b;
    b.SetWords(5, 6).AddStored(1, "theme");
    cases.push_back({"rejected header", b,
                     {"ClearRows", "Status ", "Caption " + kTitle + " - [a.zond]", "Caption " + kTitle,
                      "Box Invalid ZOND archive!|Error|error"},
                     "", ""});
  }
  cases.push_back({"count 0", ArchiveBuilder(), RunEvents({}), "", ""});
  {
    ArchiveBuilder b;
    // With its bytes swapped 0x000100FF becomes 0xFF000100, below zero as a signed number. The run
    // takes that as no entries and still reports success.
    b.SetStoredCount(0x000100FF).AddStored(1, "theme");  // big-endian, converted count negative
    cases.push_back({"negative count", b, RunEvents({}), "", ""});
  }
  {
    ArchiveBuilder b(true);
    b.AddStored(0xABCDEF01, "who am I");
    cases.push_back({"big-endian, unknown hash", b, RunEvents({{"__Unknown/ABCDEF01", 36, 8, 8}}), "",
                     "__Unknown/ABCDEF01\n"});
  }
  {
    ArchiveBuilder b;
    b.AddRecord({2, 36, 70000, 0});  // compressed, zsize 0: inflates short
    cases.push_back({"compressed zsize 0", b, RunEvents({{"readme.txt", 36, 0, 70000}}, true),
                     "Data error", ""});
  }
  {
    ArchiveBuilder b;
    b.AddStored(2, "first").AddStored(4, "second");
    cases.push_back({"duplicate names: the later wins", b,
                     RunEvents({{"readme.txt", 52, 5, 5}, {"readme.txt", 57, 6, 6}}), "",
                     "readme.txt\n"});
  }
  {
    ArchiveBuilder b;
    b.AddStored(1, "theme").AddRecord({2, 1000, 10, 10});
    cases.push_back({"entry past the end of the archive", b,
                     RunEvents({{"music/theme.ogg", 52, 5, 5}, {"readme.txt", 1000, 10, 10}}, true),
                     "Stream read error", "music/theme.ogg\n"});
  }
  {
    ArchiveBuilder b;
    // Three entries are promised and one record exists. The first yields an empty file, then the
    // caption moves to [2/3] before reading the second record fails, so no status or row follows.
    b.SetCount(3).AddRecord({7, 0, 0, 0});  // the table ends after one record
    const std::vector<std::string> events = {
        "ClearRows", "Status ", "Caption " + kTitle + " - [a.zond]",
        "Caption " + kTitle + " - [a.zond] [1/3]", "Status __Unknown/00000007",
        "Row __Unknown/00000007|00000000|0|0", "Process",
        "Caption " + kTitle + " - [a.zond] [2/3]"};  // the second record cannot be read
    cases.push_back({"short record table", b, events, "Stream read error",
                     "__Unknown/00000007\n"});
  }
  return cases;
}

TEST(RunUnpack, CaseTable) {
  for (const RunCase& c : RunCases()) {
    SCOPED_TRACE(c.what);
    testing::RecordingOutput output;
    const RunResult r = RunOn(InMemory(c.archive), output);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.events, c.events);
    EXPECT_EQ(output.ListFiles(), c.files);
  }
}

// The same run on the file system: the archive file and the folder beside it.
TEST(RunUnpack, CaseTableOnDisk) {
  for (const RunCase& c : RunCases()) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    c.archive.WriteFile(folder / "a.zond");
    const RunResult r = RunOn(folder / "a.zond");
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.events, c.events);
    std::string files = "a.zond\n";
    // Puts "a/" before each line of the expected list, since the files land in folder a beside the
    // archive: "readme.txt" becomes "a/readme.txt". Every line in `files` has to end in a newline;
    // without one, find gives npos, `end` wraps to 0 and the walk starts over.
    for (size_t at = 0; at < c.files.size();) {
      const size_t end = c.files.find('\n', at) + 1;
      files += "a/" + c.files.substr(at, end - at);
      at = end;
    }
    EXPECT_EQ(folder.ListFiles(), files);
  }
}

TEST(RunUnpack, WritesTheContentOfEveryEntry) {
  const std::string text = testing::CompressibleBytes(70000);
  ArchiveBuilder b;
  // Hash 2 comes twice, with 70000 bytes and then 5, so a tail of the longer text left in the file
  // would show.
  b.AddStored(1, "theme").AddCompressed(2, ZlibCompress(text), 70000).AddStored(2, "short");
  testing::RecordingOutput output;
  ASSERT_EQ(RunOn(InMemory(b), output).error, "");
  EXPECT_EQ(output.files.at("music/theme.ogg"), "theme");
  EXPECT_EQ(output.files.at("readme.txt"), "short");  // the later entry of the name wins
  TestFolder folder;
  b.WriteFile(folder / "a.zond");
  ASSERT_EQ(RunOn(folder / "a.zond").error, "");
  EXPECT_EQ(ReadFileBytes(folder / "a/music/theme.ogg"), "theme");
  EXPECT_EQ(ReadFileBytes(folder / "a/readme.txt"), "short");  // replaced by shorter content
}

TEST(RunUnpack, AFailedEntryLeavesTheExistingFileIntactAndTheArchiveClosed) {
  std::string damaged = ZlibCompress(testing::CompressibleBytes(5000));
  // Flips one bit in the checksum that closes a zlib stream. The packed data before it is
  // unchanged, so the damage can be noticed only at the very end of the entry.
  damaged.back() ^= 1;
  ArchiveBuilder b;
  b.AddStored(1, "theme").AddCompressed(2, damaged, 5000);
  TestFolder folder;
  b.WriteFile(folder / "a.zond");
  ASSERT_TRUE(EnsureFolderPath(folder / "a/"));
  testing::WriteFileBytes(folder / "a/readme.txt", "precious");
  EXPECT_EQ(RunOn(folder / "a.zond").error, "Data error");
  EXPECT_EQ(ReadFileBytes(folder / "a/readme.txt"), "precious");
  EXPECT_EQ(folder.ListFiles(), "a.zond\na/music/theme.ogg\na/readme.txt\n");
  // The archive was closed: it can be opened (exclusively) again at once.
  EXPECT_EQ(RunOn(folder / "a.zond").error, "Data error");
}

TEST(RunUnpack, UnsafeNamesFailAfterTheirRow) {
  const char* const names[] = {"/abs", "\\abs", "c:x", "../up", "a/../../up", "CON", "x/lpt1.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ArchiveBuilder b;
    b.AddStored(99, "evil");
    testing::RecordingOutput output;
    const RunResult r = RunOn(InMemory(b), output, [&](uint32_t) { return std::string(name); });
    EXPECT_EQ(r.error, std::string("Unsafe file name \"") + name + "\"");
    EXPECT_EQ(r.events, RunEvents({{name, 36, 4, 4}}, true));
    EXPECT_EQ(output.events, (std::vector<std::string>{"drop " + r.error}));  // nothing made
  }
}

TEST(RunUnpack, MissingArchiveCannotBeOpened) {
  TestFolder folder;
  const RunResult r = RunOn(folder / "missing.zond");
  // Whatever follows the prefix is left open. rfind with position 0 can match only at the start of
  // the text, so a result of 0 means the message begins this way.
  EXPECT_EQ(r.error.rfind("Cannot open file \"" + folder / "missing.zond" + "\". ", 0), 0u) << r.error;
  EXPECT_EQ(r.events, (std::vector<std::string>{"ClearRows", "Status ",
                                                "Caption " + kTitle + " - [missing.zond]"}));
}

TEST(RunUnpack, ExplicitOutputRoot) {
  TestFolder folder;
  ArchiveBuilder b;
  b.AddStored(2, "text");
  b.WriteFile(folder / "a.zond");
  // The root is passed without a trailing separator and replaces the default folder a/ beside the
  // archive.
  DirectOutput output(folder / "elsewhere");
  ASSERT_EQ(RunOn(FileToUnpack(folder / "a.zond"), output).error, "");
  EXPECT_EQ(ReadFileBytes(folder / "elsewhere/readme.txt"), "text");
}

TEST(RunUnpack, OffsetsAbove2GiB) {
  const std::string text = testing::CompressibleBytes(60000);
  const std::string packed = ZlibCompress(text);
  // Above 0x7FFFFFFF, so an offset handled as a signed 32-bit number would turn negative and miss
  // the data. The second entry follows the five bytes of "theme", at 0x90000005.
  const uint32_t high = 0x90000000u;
  ArchiveBuilder b;
  b.AddRecord({1, high, 5, 5})
      .AddRecord({2, high + 5, 60000, static_cast<uint32_t>(packed.size())})
      .PlaceData(high, "theme" + packed);
  TestFolder folder;
  b.WriteFile(folder / "a.zond");
  const RunResult r = RunOn(folder / "a.zond");
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(ReadFileBytes(folder / "a/music/theme.ogg"), "theme");
  EXPECT_TRUE(ReadFileBytes(folder / "a/readme.txt") == text);
}

}  // namespace
}  // namespace zond
