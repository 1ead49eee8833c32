// Hostile archives and name bases, as one table driven through the whole unpack run. Each row
// gives the archive, the exact message the run must end with, and the files the run may leave:
// nothing outside the output folder, no partial or temporary file, earlier files as they were.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "archive/unpack/window_unpack.h"
#include "namebase/hash_name.h"
#include "namebase/name_base.h"
#include "platform/text.h"
#include "tests/hardening/outcome_checks.h"
#include "tests/hardening/process_probe.h"
#include "tests/hardening/unpack_harness.h"

namespace zond::testing {
namespace {

using namespace std::string_literals;

// Every archive of the table but two starts with a good entry and ends with one: the first
// must survive whatever comes after it, the last is written only when the run gets there.
constexpr uint32_t kFirstHash = 0x1111;
constexpr uint32_t kLastHash = 0x2222;
constexpr uint32_t kHostileHash = 0x3333;
constexpr uint32_t kSecondHash = 0x4444;
const char kFirstName[] = "first.txt";
const char kFirstContent[] = "the first entry, written before anything hostile";
const char kLastName[] = "last.txt";
const char kLastContent[] = "the last entry";
// A file of the output folder from an earlier run; the hostile entries that fail target it.
const char kKeptName[] = "kept.txt";
const char kKeptContent[] = "left by an earlier run";

struct HostileCase {
  const char* label;
  std::function<std::string()> archive;
  // Names beyond the first and the last entry's; a case may resolve through a name base instead.
  std::vector<std::pair<uint32_t, std::string>> names;
  // The failure's exact message; empty for success. With `uncreatable` set, it is the system's
  // text of "Cannot create file "%s". %s" for that resolved name's output path.
  std::string failure;
  // The files the run leaves in the output folder that were not there (or not so) before.
  Files files;
  std::function<NameResolver(const UnpackHarness&)> resolver = nullptr;
  std::string uncreatable = {};
  // The header is refused: the run shows "Invalid ZOND archive!" instead of failing.
  bool rejected = false;
};

// gtest prints a failing row by its label.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.label; }

std::string Bookended(const std::function<void(ArchiveBuilder&)>& hostile) {
  ArchiveBuilder builder;
  builder.AddStored(kFirstHash, kFirstContent);
  hostile(builder);
  builder.AddStored(kLastHash, kLastContent);
  return builder.Bytes();
}

std::string HostileStored(const std::string& content = "hostile") {
  return Bookended([&](ArchiveBuilder& b) { b.AddStored(kHostileHash, content); });
}

// A record with no data of its own.
std::string HostileRecord(const EntryRecord& record) {
  return Bookended([&](ArchiveBuilder& b) { b.AddRecord(record); });
}

std::string HostilePacked(const std::string& packed, uint32_t size) {
  return Bookended([&](ArchiveBuilder& b) { b.AddCompressed(kHostileHash, packed, size); });
}

std::string FlipLastByte(std::string bytes) {
  bytes.back() = static_cast<char>(bytes.back() ^ 0x5A);
  return bytes;
}

// The name "first.txt" is always in the output of a run that got past its first entry.
Files FirstOnly() { return {{kFirstName, kFirstContent}}; }
Files FirstAnd(Files more) {
  Files files = FirstOnly();
  files.insert(files.end(), more.begin(), more.end());
  files.push_back({kLastName, kLastContent});
  return files;
}

HostileCase Unsafe(const char* label, std::string name) {
  return {label, [] { return HostileStored(); }, {{kHostileHash, name}},
          "Unsafe file name \"" + name + "\"", FirstOnly()};
}

// 39 folders of 99 characters and a file name of 100: a resolved name of 4,000 characters.
// Under Wine a Windows path maps to a POSIX path below the prefix's folder, which must stay
// within 4,096 bytes, so the Windows build takes 30 folders (3,100 characters, far past
// MAX_PATH).
std::string DeepName(int folders = 39) {
  std::string name;
  for (int i = 0; i < folders; ++i) name += std::string(99, static_cast<char>('a' + i % 26)) + "/";
  return name + std::string(96, 'f') + ".txt";
}
const std::string kLongComponent = std::string(3996, 'n') + ".txt";
const std::string kBadText = "\xff\xfe\x80 caf\xe9 \xc3(.txt";

// A name base of raw 8-bit lines, an empty line, and a NUL after which nothing counts.
const std::string kNameBaseBytes = "first.txt\r\ngood/one.txt\n" + kBadText +
                                   "\n\nlast.txt\ntail\0hidden/after-nul.txt\nnever.txt\n"s;

std::string NameBaseArchive() {
  ArchiveBuilder builder;
  builder.AddStored(HashName("first.txt"), kFirstContent)
      .AddStored(HashName("good/one.txt"), "one")
      .AddStored(HashName(kBadText), "bad text")
      .AddStored(HashName(""), "empty line")
      .AddStored(HashName("hidden/after-nul.txt"), "after nul")
      .AddStored(HashName("tail"), "tail")
      .AddStored(HashName("last.txt"), kLastContent);
  return builder.Bytes();
}

// The first record stores the header itself; the second the first record; then the table,
// which the header says holds four records, ends after two.
std::string BigEndianShortTable() {
  ArchiveBuilder builder(/*big_endian=*/true);
  builder.SetCount(4)
      .AddRecord({kFirstHash, 0, 20, 20})
      .AddRecord({kSecondHash, 20, 16, 16});
  return builder.Bytes();
}

// A count of 2^31 - 1 (big-endian, the only way to state it) in a file of one record.
std::string CountNearTwoToThe31() {
  ArchiveBuilder builder(/*big_endian=*/true);
  return builder.SetCount(0x7FFFFFFF).AddRecord({kFirstHash, 0, 20, 20}).Bytes();
}

// Stored entries over the header, over each other, and a compressed one inside a stored one.
const std::string kOverlapText = std::string(300, 'o');
std::string Overlapping() {
  const std::string packed = ZlibCompress(kOverlapText);
  ArchiveBuilder builder;
  builder.AddRecord({kFirstHash, 0, 40, 40})
      .AddRecord({kSecondHash, 10, 60, 60})
      .AddRecord({kHostileHash, 84, 300, static_cast<uint32_t>(packed.size())})
      .AddRecord({kLastHash, 70, 20, 20})
      .PlaceData(84, packed);
  return builder.Bytes();
}
Files OverlappingFiles(const std::string& archive) {
  return {{kFirstName, archive.substr(0, 40)},
          {"second.txt", archive.substr(10, 60)},
          {"packed.txt", kOverlapText},
          {kLastName, archive.substr(70, 20)}};
}

const std::string kRandom = IncompressibleBytes(100000, 7);

// The system's texts (Wine's, in the win32 build) for names it cannot take: one component too
// long, a path too long, a folder that is missing, a file where a folder is needed, a folder
// where a file is needed.
#if defined(_WIN32)
const char kComponentTooLongText[] = "File not found";
const char kNoFolderText[] = "Path not found";
const char kNotAFolderText[] = "Path not found";
const char kIsAFolderText[] = "Access denied";
#else
const char kComponentTooLongText[] = "File name too long";
const char kNoFolderText[] = "No such file or directory";
const char kNotAFolderText[] = "Not a directory";
const char kIsAFolderText[] = "Is a directory";
#endif

std::vector<HostileCase> Cases() {
  std::vector<HostileCase> cases = {
      Unsafe("DotDotFirst", "../escape.txt"),
      Unsafe("DotDotInside", "a/../../escape.txt"),
      Unsafe("DotDotBackslash", "..\\escape.txt"),
      Unsafe("DotDotLast", "sub/.."),
      Unsafe("DotsAndBlanks", "sub/.. ./x.txt"),
      Unsafe("AbsoluteSlash", "/tmp/absolute.txt"),
      Unsafe("AbsoluteBackslash", "\\absolute.txt"),
      Unsafe("DriveLetter", "C:/drive.txt"),
      Unsafe("DriveRelative", "C:drive.txt"),
      Unsafe("AlternateStream", "file.txt:stream"),
      Unsafe("DeviceCon", "CON"),
      Unsafe("DeviceNulTxt", "nul.txt"),
      Unsafe("DeviceCom1InFolder", "dir/Com1"),
      Unsafe("DeviceLpt9Ext", "LPT9.x"),
      Unsafe("DeviceAsFolder", "aux/readme.txt"),
      Unsafe("DeviceConin", "CONIN$"),
      Unsafe("DeviceConoutTxt", "conout$.txt"),
      Unsafe("DeviceClockAsFolder", "Clock$/time.txt"),
      Unsafe("DeviceComSuperscriptUtf8", "COM\xC2\xB9"),
      // What no Windows file name holds: refused alike on every system.
      Unsafe("WindowsWildcard", "a?.txt"),
      Unsafe("WindowsPipeInFolder", "a|b/x.txt"),
      Unsafe("QuoteInName", "say\"hi\".txt"),
      Unsafe("ControlByte", "tab\tname.txt"),
      Unsafe("EmptyName", ""),
      Unsafe("EmptyFilePart", "folder/"),
      {"CaseCollision",
       [] {
         return Bookended([](ArchiveBuilder& b) {
           b.AddStored(kHostileHash, "upper").AddStored(kSecondHash, "lower");
         });
       },
       {{kHostileHash, "Data/A.txt"}, {kSecondHash, "data/a.txt"}},
       "",
#if defined(_WIN32)
       // One file on a system that folds case: the later entry wins, under the first spelling.
       FirstAnd({{"Data/A.txt", "lower"}})},
#else
       FirstAnd({{"Data/A.txt", "upper"}, {"data/a.txt", "lower"}})},
#endif
      {"LongComponent", [] { return HostileStored(); }, {{kHostileHash, kLongComponent}},
       kComponentTooLongText, FirstOnly(), nullptr, kLongComponent},
#if defined(_WIN32)
      // Past MAX_PATH: written through the \\?\ form like any other name.
      {"LongPath", [] { return HostileStored("deep"); }, {{kHostileHash, DeepName(30)}}, "",
       FirstAnd({{DeepName(30), "deep"}})},
#else
      // Within the system's limits: written like any other name.
      {"LongPath", [] { return HostileStored("deep"); }, {{kHostileHash, DeepName()}}, "",
       FirstAnd({{DeepName(), "deep"}})},
#endif
      {"NameBaseNulAndBadText", NameBaseArchive, {}, "",
       {{"first.txt", kFirstContent},
        {"good/one.txt", "one"},
        {platform::NameAsPathText(kBadText), "bad text"},  // Windows: through the code page
        {UnknownName(HashName("")), "empty line"},
        {UnknownName(HashName("hidden/after-nul.txt")), "after nul"},
        {"tail", "tail"},
        {"last.txt", kLastContent}},
       [](const UnpackHarness& harness) {
         auto base = std::make_shared<NameBase>(
             LoadNameBaseFile(harness.folder().Write("names.list", kNameBaseBytes)));
         return NameResolver(
             [base](uint32_t hash) { return platform::NameAsPathText(base->ResolveEntryName(hash)); });
       }},
      {"BigEndianShortTable", BigEndianShortTable, {{kSecondHash, "second.txt"}},
       "Stream read error",
       {{kFirstName, BigEndianShortTable().substr(0, 20)},
        {"second.txt", BigEndianShortTable().substr(20, 16)}}},
      {"OverlappingEntries", Overlapping,
       {{kSecondHash, "second.txt"}, {kHostileHash, "packed.txt"}}, "",
       OverlappingFiles(Overlapping())},
      {"DataPastTheEnd",
       [] { return HostileRecord({kHostileHash, 0xFFFFFF00u, 9, 9}); },
       {{kHostileHash, kKeptName}}, "Stream read error", FirstOnly()},
      {"CountNearTwoToThe31", CountNearTwoToThe31, {}, "Stream read error",
       {{kFirstName, CountNearTwoToThe31().substr(0, 20)}}},
      {"BombSmallStream", [] { return HostilePacked(ZlibCompress("tiny"), 0xFFFFFFFFu); },
       {{kHostileHash, kKeptName}}, "Data error", FirstOnly()},
      {"BombOneMebibyteOfZeros",
       [] { return HostilePacked(ZlibCompress(std::string(1 << 20, '\0'), 9), 0xFFFFFFFFu); },
       {{kHostileHash, kKeptName}}, "Data error", FirstOnly()},
      {"GzipMember", [] { return HostilePacked(GzipCompress("some text"), 9); },
       {{kHostileHash, kKeptName}}, "Data error", FirstOnly()},
      {"RawDeflate", [] { return HostilePacked(RawDeflate("some text"), 9); },
       {{kHostileHash, kKeptName}}, "Data error", FirstOnly()},
      {"PresetDictionary",
       [] { return HostilePacked(ZlibCompressWithDictionary("some text", "some"), 9); },
       {{kHostileHash, kKeptName}}, "Need dictionary", FirstOnly()},
      {"DamagedTrailerInFirstBlock",
       [] { return HostilePacked(FlipLastByte(ZlibCompress("some text")), 9); },
       {{kHostileHash, kKeptName}}, "Data error", FirstOnly()},
      {"DamagedTrailerBeyondFirstBlock",
       [] { return HostilePacked(FlipLastByte(ZlibCompress(kRandom, 9)), 100000); },
       {{kHostileHash, kKeptName}}, "Data error", FirstOnly()},
      {"ShortData",
       [] { return HostilePacked(ZlibCompress(std::string(50000, 'x')), 50001); },
       {{kHostileHash, kKeptName}}, "Data error", FirstOnly()},
      {"PackedSizeZero",
       [] { return HostileRecord({kHostileHash, 0, 10, 0}); },
       {{kHostileHash, kKeptName}}, "Data error", FirstOnly()},
      {"PackedSizeZeroPastTheEnd",
       [] { return HostileRecord({kHostileHash, 0xFFFFFFF0u, 10, 0}); },
       {{kHostileHash, kKeptName}}, "Data error", FirstOnly()},
      // An empty entry reads nothing, wherever its offset points.
      {"EmptyEntryPastTheEnd",
       [] { return HostileRecord({kHostileHash, 0xFFFFFFF0u, 0, 0}); },
       {{kHostileHash, "empty.txt"}}, "", FirstAnd({{"empty.txt", ""}})},
      // A file where a later entry needs a folder, and a folder where a later entry needs a file.
      {"FileWhereFolderNeeded",
       [] {
         return Bookended([](ArchiveBuilder& b) {
           b.AddStored(kSecondHash, "a file").AddStored(kHostileHash, "below it");
         });
       },
       {{kSecondHash, "node"}, {kHostileHash, "node/leaf.txt"}}, kNotAFolderText,
       {{kFirstName, kFirstContent}, {"node", "a file"}}, nullptr, "node/leaf.txt"},
      {"FolderWhereFileNeeded",
       [] {
         return Bookended([](ArchiveBuilder& b) {
           b.AddStored(kSecondHash, "inside").AddStored(kHostileHash, "over the folder");
         });
       },
       {{kSecondHash, "node/leaf.txt"}, {kHostileHash, "node"}}, kIsAFolderText,
       {{kFirstName, kFirstContent}, {"node/leaf.txt", "inside"}}, nullptr, "node"},
      // A run of separators is one, as Windows reads it: the file lands in a/.
      {"DoubledSeparator", [] { return HostileStored("doubled"); }, {{kHostileHash, "a//b.txt"}},
       "", FirstAnd({{"a/b.txt", "doubled"}})},
      {"SeparatorsOfBothKinds", [] { return HostileStored("both"); }, {{kHostileHash, "a\\/\\b.txt"}},
       "", FirstAnd({{"a/b.txt", "both"}})},
#if defined(_WIN32)
      // Windows drops a trailing dot or blank of a name: the file lands beside, not outside.
      {"TrailingDotAndBlank", [] { return HostileStored("dots"); },
       {{kHostileHash, "dir./file.txt "}}, "", FirstAnd({{"dir/file.txt", "dots"}})},
#else
      {"TrailingDotAndBlank", [] { return HostileStored("dots"); },
       {{kHostileHash, "dir./file.txt "}}, "", FirstAnd({{"dir./file.txt ", "dots"}})},
#endif
      {"HeaderShort", [] { return std::string(19, '\0'); }, {}, "", {}, nullptr, "", true},
      {"HeaderRejected",
       [] { return ArchiveBuilder().SetWords(1, 1).AddStored(kFirstHash, kFirstContent).Bytes(); },
       {}, "", {}, nullptr, "", true},
  };
  return cases;
}

class HostileInputTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInputTest, EndsAsExpectedAndWritesOnlyInsideTheOutputFolder) {
  const HostileCase& c = GetParam();
  UnpackHarness harness;
  harness.PutInOutput(kKeptName, kKeptContent);
  std::vector<std::pair<uint32_t, std::string>> names = c.names;
  names.push_back({kFirstHash, kFirstName});
  names.push_back({kLastHash, kLastName});
  const NameResolver resolve = c.resolver ? c.resolver(harness) : ResolverOf(names);

  const UnpackOutcome outcome = harness.Run(c.archive(), resolve);

  EXPECT_EQ(outcome.failure, c.uncreatable.empty() ? c.failure
                                                   : "Cannot create file \"" +
                                                         harness.OutputPath(c.uncreatable) +
                                                         "\". " + c.failure);
  EXPECT_EQ(outcome.view.ShowedSuccess(), c.failure.empty() && !c.rejected);
  if (c.rejected) {
    ASSERT_EQ(outcome.view.boxes.size(), 1u);
    EXPECT_EQ(outcome.view.boxes[0].text, kInvalidArchiveText);
    EXPECT_TRUE(outcome.view.rows.empty());
  }
  if (!c.failure.empty()) {
    EXPECT_TRUE(outcome.view.boxes.empty());
    ASSERT_FALSE(outcome.view.rows.empty());
    // The failed entry's row stays, and the status still names it.
    EXPECT_EQ(outcome.view.rows.back().name, outcome.view.status);
  }

  ExpectWroteExactly(harness, outcome, c.files);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInputTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// n zero bytes as a zlib stream, deflated piece by piece so the test never holds them whole.
std::string DeflatedZeros(size_t n) {
  z_stream z{};
  deflateInit(&z, 9);
  const std::string zeros(1 << 16, '\0');
  std::string packed;
  char out[1 << 16];
  for (size_t left = n;;) {
    const size_t piece = std::min(left, zeros.size());
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(piece);
    left -= piece;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int result;
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      result = deflate(&z, flush);
      packed.append(out, sizeof out - z.avail_out);
    } while (z.avail_out == 0);
    if (result == Z_STREAM_END) break;
  }
  deflateEnd(&z);
  return packed;
}

// A bomb whose stream really does inflate far: 256 MiB of zeros in about 256 KiB, claiming
// 4 GiB - 1. The entry is streamed to its file, so the process never holds the inflated data.
TEST(ZlibBomb, FailsWithoutHoldingTheInflatedData) {
  constexpr size_t kInflated = size_t{256} << 20;
  UnpackHarness harness;
  const std::string archive = HostilePacked(DeflatedZeros(kInflated), 0xFFFFFFFFu);
  const uint64_t peak_before = PeakResidentBytes();

  const UnpackOutcome outcome = harness.Run(
      archive, ResolverOf({{kFirstHash, kFirstName}, {kHostileHash, "bomb.bin"}}));

  EXPECT_EQ(outcome.failure, "Data error");
  EXPECT_FALSE(outcome.view.ShowedSuccess());
  EXPECT_LT(PeakResidentBytes() - peak_before, kInflated / 4);
  ExpectWroteExactly(harness, outcome, FirstOnly());
}

}  // namespace
}  // namespace zond::testing
