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

// Two named entries (one compressed), one the name base lacks, in either byte order.
struct ListFixture {
  explicit ListFixture(bool big_endian) : builder(big_endian) {
    builder.AddStored(HashName("music/theme.ogg"), "ogg data")
        .AddStored(0x0000ABCD, "who am I")
        .AddCompressed(HashName("readme.txt"), zond::testing::ZlibCompress("hello hello hello"), 17);
    zond::testing::WriteFileBytes(folder / "a.zond", builder.Bytes());
    zond::testing::WriteFileBytes(folder / "names.list", "readme.txt\nmusic/theme.ogg\n");
  }
  ZondResult List(std::vector<std::string> extra) const {
    std::vector<std::string> args = {"list", folder / "a.zond", "--names", folder / "names.list"};
    args.insert(args.end(), extra.begin(), extra.end());
    return ZondRunner()(args);
  }
  std::string Line(size_t i, const std::string& name) const {
    const EntryRecord r = builder.Records()[i];
    return name + "\t" + Hex8(r.offset) + "\t" + std::to_string(r.zsize) + "\t" +
           std::to_string(r.size) + "\n";
  }
  TestFolder folder;
  ArchiveBuilder builder;
};

TEST(ListCommand, OneTabSeparatedLinePerEntryInTableOrder) {
  for (bool big_endian : {false, true}) {
    const ListFixture f(big_endian);
    const ZondResult r = f.List({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, f.Line(0, "music/theme.ogg") + f.Line(1, "__Unknown/0000ABCD") +
                         f.Line(2, "readme.txt"));
    EXPECT_EQ(f.List({"--unknown"}).out, f.Line(1, "__Unknown/0000ABCD"));
  }
}

TEST(ListCommand, JsonObject) {
  for (bool big_endian : {false, true}) {
    const ListFixture f(big_endian);
    const ZondResult r = f.List({"--json"});
    ASSERT_EQ(r.status, 0);
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(r.out);
    EXPECT_EQ(j["archive"], f.folder / "a.zond");
    EXPECT_EQ(j["byte_order"], big_endian ? "big" : "little");
    EXPECT_EQ(j["count"], 3);
    ASSERT_EQ(j["entries"].size(), 3u);
    const nlohmann::ordered_json& e = j["entries"][2];
    const EntryRecord rec = f.builder.Records()[2];
    EXPECT_EQ(e["index"], 3);
    EXPECT_EQ(e["hash"], Hex8(HashName("readme.txt")));
    EXPECT_EQ(e["name"], "readme.txt");
    EXPECT_EQ(e["resolved"], true);
    EXPECT_EQ(e["offset"], rec.offset);
    EXPECT_EQ(e["zsize"], rec.zsize);
    EXPECT_EQ(e["size"], 17);
    EXPECT_EQ(e["compressed"], true);
    EXPECT_EQ(j["entries"][0]["compressed"], false);
    EXPECT_EQ(j["entries"][1]["name"], "__Unknown/0000ABCD");
    EXPECT_EQ(j["entries"][1]["resolved"], false);
    std::vector<std::string> top_keys, keys;
    for (const auto& item : j.items()) top_keys.push_back(item.key());
    EXPECT_EQ(top_keys, (std::vector<std::string>{"archive", "byte_order", "count", "named",
                                                  "unknown", "listed", "entries"}));
    EXPECT_EQ(j["named"], 2);
    EXPECT_EQ(j["unknown"], 1);
    EXPECT_EQ(j["listed"], 3);
    for (const auto& item : e.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"index", "hash", "name", "resolved", "offset",
                                              "zsize", "size", "compressed"}));

    const nlohmann::json unknown = nlohmann::json::parse(f.List({"--json", "--unknown"}).out);
    ASSERT_EQ(unknown["entries"].size(), 1u);
    EXPECT_EQ(unknown["entries"][0]["index"], 2);
    EXPECT_EQ(unknown["listed"], 1) << "the entries in the output";
    EXPECT_EQ(unknown["named"], 2) << "the archive's counts, whatever the filter";
  }
}

TEST(ListCommand, ShortRecordTable) {
  TestFolder folder;
  ArchiveBuilder builder;
  builder.AddRecord({0x11, 0, 0, 0}).SetCount(2);
  zond::testing::WriteFileBytes(folder / "short.zond", builder.Bytes());
  zond::testing::WriteFileBytes(folder / "none.list", "");
  const ZondResult text = ZondRunner()({"list", folder / "short.zond", "--names", folder / "none.list"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "__Unknown/00000011\t00000000\t0\t0\n") << "the records read so far";
  EXPECT_EQ(text.err, "zond: Stream read error\n");
  const ZondResult json =
      ZondRunner()({"list", "--json", folder / "short.zond", "--names", folder / "none.list"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out, "") << "no half JSON object";
}

TEST(ListCommand, NamesThatAreNotUtf8StayValidJson) {
  TestFolder folder;
  const std::string name = "caf\xE9.txt";  // Latin-1
  zond::testing::WriteFileBytes(folder / "a.zond", ArchiveBuilder().AddStored(HashName(name), "x").Bytes());
  zond::testing::WriteFileBytes(folder / "names.list", name + "\n");
  const ZondResult r = ZondRunner()({"list", "--json", folder / "a.zond", "--names", folder / "names.list"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(nlohmann::json::parse(r.out)["entries"][0]["name"], "caf\xEF\xBF\xBD.txt");
}

}  // namespace
}  // namespace zond::cli
