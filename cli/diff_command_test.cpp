/*
 * Runs the diff command through ZondRunner on small archives written to a test folder, and checks
 * the output, the exit status and the error text. TwoVersions writes the shared pair of archives
 * with their name list, and its Diff method supplies the arguments the tests have in common. Each
 * test builds its own instance, and one adds broken archives to that folder.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "cli/testing/zond_runner.h"
#include "namebase/hash_name.h"
#include "platform/testing/test_folder.h"

namespace zond::cli {
namespace {

using testing::ZondResult;
using testing::ZondRunner;
using zond::testing::ArchiveBuilder;
using zond::testing::TestFolder;
using zond::testing::WriteFileBytes;

// Two versions of an archive and the name base of both: b.txt changed, c.txt removed,
// d.txt added, a.txt the same; the new one big-endian.
struct TwoVersions {
  TwoVersions() {
    ArchiveBuilder old_archive, new_archive(true);
    // "old b" and "new b" are both five bytes, so b.txt differs in its data alone and neither
    // "size" nor "zsize" is reported.
    old_archive.AddStored(HashName("a.txt"), "same").AddStored(HashName("b.txt"), "old b");
    // 4 is the length of "gone" before compression.
    old_archive.AddCompressed(HashName("c.txt"), zond::testing::ZlibCompress("gone"), 4);
    // b.txt is added ahead of a.txt, the reverse of the old archive, so the expected result does
    // not rest on both being built in the same order.
    new_archive.AddStored(HashName("b.txt"), "new b").AddStored(HashName("a.txt"), "same");
    new_archive.AddStored(HashName("d.txt"), "added");
    old_archive.WriteFile(folder / "old.zond");
    new_archive.WriteFile(folder / "new.zond");
    WriteFileBytes(folder / "names.list", "a.txt\nb.txt\nc.txt\nd.txt\n");
  }
  // a and b are file names inside the folder. The extra arguments go last, after the name list,
  // which lets the output show names instead of bare hashes.
  ZondResult Diff(std::vector<std::string> extra, const std::string& a = "old.zond",
                  const std::string& b = "new.zond") const {
    std::vector<std::string> args = {"diff", folder / a, folder / b, "--names", folder / "names.list"};
    args.insert(args.end(), extra.begin(), extra.end());
    return ZondRunner()(args);
  }
  // As a member it is ready before the constructor's body runs, which writes the files into it.
  TestFolder folder;
};

TEST(ZondDiff, LinesInOrderOfNameThenTheSummary) {
  const TwoVersions v;
  const ZondResult r = v.Diff({});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "changed\tb.txt\tdata\nremoved\tc.txt\nadded\td.txt\n"
                   "1 added, 1 removed, 1 changed, 1 the same\n");
  // -a adds the line for a.txt but leaves the summary as it was.
  EXPECT_EQ(v.Diff({"-a"}).out, "same\ta.txt\nchanged\tb.txt\tdata\nremoved\tc.txt\nadded\td.txt\n"
                                 "1 added, 1 removed, 1 changed, 1 the same\n");
}

TEST(ZondDiff, ExitStatusZeroWhenTheSame) {
  const TwoVersions v;
  // The same file on both sides, so its three entries must match when their unpacked bytes are
  // compared too.
  const ZondResult r = v.Diff({"--content"}, "new.zond", "new.zond");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0 added, 0 removed, 0 changed, 3 the same\n");
}

TEST(ZondDiff, Json) {
  const TwoVersions v;
  const ZondResult r = v.Diff({"--json"});
  EXPECT_EQ(r.status, 1);
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["added"], 1);
  EXPECT_EQ(j["same"], 1);
  EXPECT_EQ(j["content"], false);
  // b.txt, c.txt and d.txt, in order of name, which the indexes below rely on; a.txt is the same
  // and is left out without -a, though "same" still counts it.
  ASSERT_EQ(j["entries"].size(), 3u);
  EXPECT_EQ(j["entries"][0]["name"], "b.txt");
  EXPECT_EQ(j["entries"][0]["status"], "changed");
  EXPECT_EQ(j["entries"][0]["differs"], nlohmann::json::array({"data"}));
  // The length of "old b".
  EXPECT_EQ(j["entries"][0]["old"]["size"], 5);
  EXPECT_FALSE(j["entries"][1].contains("new"));   // removed
  EXPECT_FALSE(j["entries"][2].contains("old"));   // added
}

// Trouble is 2, never 1 (which says "different").
TEST(ZondDiff, ErrorsAreExitStatusTwo) {
  const TwoVersions v;
  WriteFileBytes(v.folder / "not.zond", "\x01\x00\x00\x00\x01\x00\x00\x00 not an archive at all");
  ArchiveBuilder past_end;
  // The record points to 5000, past the end of the small file written here. Its sizes of 4 equal
  // those of a.txt in old.zond, so sizes alone cannot tell the two entries apart.
  past_end.AddRecord({HashName("a.txt"), 5000, 4, 4});
  past_end.WriteFile(v.folder / "past.zond");
  // The bad archive is the old one in two rows and the new one in the third, so failures on either
  // side are covered.
  for (const auto& [a, b, message] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"missing.zond", "new.zond", "Cannot open file"},
           {"not.zond", "new.zond", "Invalid ZOND archive!"},
           {"old.zond", "past.zond", "Stream read error"}}) {
    const ZondResult r = v.Diff({}, a, b);
    EXPECT_EQ(r.status, 2) << a << " " << b;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
  // An unknown flag fails while the arguments are parsed, before the command's runner and its
  // catch are reached, so this 2 comes by another path than those above.
  EXPECT_EQ(ZondRunner()({"diff", "--frob"}).status, 2);  // a usage error
}

}  // namespace
}  // namespace zond::cli
