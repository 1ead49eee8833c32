// A few hostile archives through `zond unpack` in-process, on four workers: the parallel path
// must refuse and report the same entries as the unpack run, with "zond: NAME: MESSAGE" and
// exit status 1, and leave the same files: the earlier entries whole, nothing else anywhere.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "cli/zond_cli.h"
#include "namebase/hash_name.h"
#include "tests/hardening/outcome_checks.h"
#include "tests/hardening/unpack_harness.h"

namespace zond::testing {
namespace {

const char kFirstContent[] = "written before the hostile entry";
const char kKeptContent[] = "left by an earlier run";

struct CliCase {
  const char* label;
  std::string hostile_name;  // a line of the name base
  std::function<std::string(uint32_t hostile_hash)> archive;
  int exit_status;
  std::string err;  // exact; @ARCHIVE stands for the archive's path
  Files files;      // new files under the output folder
};

void PrintTo(const CliCase& c, std::ostream* out) { *out << c.label; }

// first.txt, then the hostile entry (no entry after it: which later entries four workers have
// already started when the failure comes is up to the scheduler).
std::function<std::string(uint32_t)> FirstThen(std::function<void(ArchiveBuilder&, uint32_t)> add) {
  return [add](uint32_t hash) {
    ArchiveBuilder builder;
    builder.AddStored(HashName("first.txt"), kFirstContent);
    add(builder, hash);
    return builder.Bytes();
  };
}

std::function<std::string(uint32_t)> StoredHostile() {
  return FirstThen([](ArchiveBuilder& b, uint32_t hash) { b.AddStored(hash, "hostile"); });
}

std::function<std::string(uint32_t)> PackedHostile(std::string packed, uint32_t size) {
  return FirstThen([packed, size](ArchiveBuilder& b, uint32_t hash) {
    b.AddCompressed(hash, packed, size);
  });
}

std::string FlipLastByte(std::string bytes) {
  bytes.back() = static_cast<char>(bytes.back() ^ 0x5A);
  return bytes;
}

// The header promises `count` records; the file holds two: the header and the first record
// stored as entries.
std::string ShortBigEndianTable(uint32_t hash, uint32_t count) {
  ArchiveBuilder builder(/*big_endian=*/true);
  return builder.SetCount(count)
      .AddRecord({HashName("first.txt"), 0, 20, 20})
      .AddRecord({hash, 20, 16, 16})
      .Bytes();
}

const Files kFirstOnly = {{"first.txt", kFirstContent}};

Files HeaderAndRecordFiles(uint32_t count) {
  const std::string archive = ShortBigEndianTable(HashName("second.bin"), count);
  return {{"first.txt", archive.substr(0, 20)}, {"second.bin", archive.substr(20, 16)}};
}

std::vector<CliCase> Cases() {
  return {
      {"DotDot", "../escape.txt", StoredHostile(), 1,
       "zond: ../escape.txt: Unsafe file name \"../escape.txt\"\n", kFirstOnly},
      {"Absolute", "/tmp/absolute.txt", StoredHostile(), 1,
       "zond: /tmp/absolute.txt: Unsafe file name \"/tmp/absolute.txt\"\n", kFirstOnly},
      {"DriveLetter", "C:/drive.txt", StoredHostile(), 1,
       "zond: C:/drive.txt: Unsafe file name \"C:/drive.txt\"\n", kFirstOnly},
      {"DeviceInFolder", "logs/Com1.log", StoredHostile(), 1,
       "zond: logs/Com1.log: Unsafe file name \"logs/Com1.log\"\n", kFirstOnly},
      {"GzipMember", "kept.txt", PackedHostile(GzipCompress("some text"), 9), 1,
       "zond: kept.txt: Data error (incorrect header check)\n", kFirstOnly},
      {"PresetDictionary", "kept.txt",
       PackedHostile(ZlibCompressWithDictionary("some text", "some"), 9), 1,
       "zond: kept.txt: Need dictionary\n", kFirstOnly},
      {"Bomb", "kept.txt", PackedHostile(ZlibCompress(std::string(1 << 20, '\0'), 9), 0xFFFFFFFFu),
       1, "zond: kept.txt: Data error (it inflates to 1048576 bytes, short of its size 4294967295)\n",
       kFirstOnly},
      {"DamagedTrailerBeyondFirstBlock", "kept.txt",
       PackedHostile(FlipLastByte(ZlibCompress(IncompressibleBytes(100000, 3), 9)), 100000), 1,
       "zond: kept.txt: Data error (incorrect data check)\n", kFirstOnly},
      {"BigEndianShortTable", "second.bin", [](uint32_t h) { return ShortBigEndianTable(h, 3); },
       1, "zond: @ARCHIVE: Stream read error (the file of 52 bytes ends inside record 3 of 3)\n",
       HeaderAndRecordFiles(3)},
      // The table is read into memory only as far as the file can hold it.
      {"CountNearTwoToThe31", "second.bin",
       [](uint32_t h) { return ShortBigEndianTable(h, 0x7FFFFFFF); }, 1,
       "zond: @ARCHIVE: Stream read error (the file of 52 bytes ends inside record 3 of 2147483647)\n",
       HeaderAndRecordFiles(0x7FFFFFFF)},
  };
}

struct CliRun {
  int status = -1;
  std::string out;
  UnpackOutcome outcome;  // failure: what the run wrote on standard error
};

// `zond unpack ARCHIVE --names NAMES -j 4 -q [MORE...]`, in-process.
CliRun UnpackWithCli(UnpackHarness& harness, const std::string& archive, const std::string& names,
                     const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = {"zond", "unpack", harness.archive_path(), "--names", names,
                                   "-j", "4", "-q"};
  args.insert(args.end(), more.begin(), more.end());
  CliRun run;
  std::ostringstream out;
  run.outcome = harness.Observe(archive, [&](UnpackOutcome& outcome) {
    std::istringstream in;
    std::ostringstream err;
    const cli::ZondConsole console{in, out, err, /*err_is_terminal=*/false,
                                   /*default_names_path=*/"", {}, false, {}};
    run.status = cli::RunZond(args, console);
    outcome.failure = err.str();
  });
  run.out = out.str();
  return run;
}

class CliHostileTest : public ::testing::TestWithParam<CliCase> {};

TEST_P(CliHostileTest, ReportsTheEntryAndWritesOnlyWholeFilesInsideTheOutputFolder) {
  const CliCase& c = GetParam();
  UnpackHarness harness;
  harness.PutInOutput("kept.txt", kKeptContent);
  const std::string names =
      harness.folder().Write("names.list", "first.txt\n" + c.hostile_name + "\n");
  const CliRun run = UnpackWithCli(harness, c.archive(HashName(c.hostile_name)), names);

  EXPECT_EQ(run.status, c.exit_status);
  std::string err = c.err;
  if (const size_t at = err.find("@ARCHIVE"); at != std::string::npos)
    err.replace(at, 8, harness.archive_path());
  EXPECT_EQ(run.outcome.failure, err);
  EXPECT_EQ(run.out, "");  // no summary line: the run did not succeed
  ExpectWroteExactly(harness, run.outcome, c.files);
}

INSTANTIATE_TEST_SUITE_P(Table, CliHostileTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// With --keep-going every hostile entry is reported in table order and every good one is
// written, whatever the number of workers.
TEST(CliKeepGoingTest, ReportsEveryHostileEntryAndWritesTheRest) {
  UnpackHarness harness;
  const std::string names = harness.folder().Write(
      "names.list", "first.txt\n../escape.txt\nsecond.txt\nkept.txt\nthird.txt\n");
  ArchiveBuilder builder;
  builder.AddStored(HashName("first.txt"), kFirstContent)
      .AddStored(HashName("../escape.txt"), "hostile")
      .AddStored(HashName("second.txt"), "second")
      .AddCompressed(HashName("kept.txt"), GzipCompress("some text"), 9)
      .AddStored(HashName("third.txt"), "third");

  const CliRun run = UnpackWithCli(harness, builder.Bytes(), names, {"--keep-going"});

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.outcome.failure,
            "zond: ../escape.txt: Unsafe file name \"../escape.txt\"\n"
            "zond: kept.txt: Data error (incorrect header check)\n"
            "zond: 2 entries failed, 3 written\n");
  ExpectWroteExactly(
      harness, run.outcome,
      {{"first.txt", kFirstContent}, {"second.txt", "second"}, {"third.txt", "third"}});
}

// Names that differ only in case: one file per name where case matters, else one file with
// the later entry's content, whatever the number of workers.
TEST(CliCaseCollisionTest, LaterEntryWinsWhereCaseIsFolded) {
  UnpackHarness harness;
  const std::string names = harness.folder().Write("names.list", "Data/A.txt\ndata/a.txt\n");
  const std::string archive = ArchiveBuilder()
                                  .AddStored(HashName("Data/A.txt"), "upper")
                                  .AddStored(HashName("data/a.txt"), "lower")
                                  .Bytes();
  const CliRun run = UnpackWithCli(harness, archive, names);

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.outcome.failure, "");
  EXPECT_EQ(run.out.rfind("Unpacked 2 entries", 0), 0u) << run.out;
#if defined(_WIN32)
  ExpectWroteExactly(harness, run.outcome, {{"Data/A.txt", "lower"}});
#else
  ExpectWroteExactly(harness, run.outcome, {{"Data/A.txt", "upper"}, {"data/a.txt", "lower"}});
#endif
}

}  // namespace
}  // namespace zond::testing
