#include "archive/output/file_writer_thread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "archive/output/direct_output.h"
#include "archive/output/entry_writer.h"
#include "archive/output/testing/recording_output.h"
#include "archive/testing/zlib_fixtures.h"
#include "platform/failure.h"
#include "platform/testing/test_folder.h"

namespace zond {
namespace {

using testing::CompressibleBytes;
using testing::ReadFileBytes;
using testing::TestFolder;
using testing::WriteFileBytes;

// One entry fed to a writer thread as the parallel unpacker feeds it: folders, file, data in
// pieces of 50000 bytes, then Commit, or Drop with `failure` after the data.
struct FedEntry {
  const char* what;
  uint32_t group;
  std::string name;
  std::string data;
  std::string failure;  // empty: committed
};

using Outcomes = std::vector<std::pair<uint32_t, std::string>>;

void Feed(FileWriterThread& writer, uint32_t tag, const FedEntry& e) {
  writer.Begin(tag, e.group);
  const EntryTarget target = TargetOf(tag, {}, e.name);
  writer.MakeFolders(target);
  try {
    Sink& file = writer.Open(target);
    for (size_t at = 0; at < e.data.size(); at += 50000)
      file.Append(e.data.data() + at, std::min<size_t>(50000, e.data.size() - at));
    if (e.failure.empty()) {
      writer.Commit();
      return;
    }
    throw Failure(e.failure);
  } catch (const Failure& failure) {
    writer.Drop(failure.what());
  }
}

TEST(FileWriterThread, WritesInOrderAndReportsEachOutcomeOnce) {
  const std::string big = CompressibleBytes(5 * FileWriterThread::kPieceSize + 3);  // all pieces
  const FedEntry entries[] = {
      {"more than every piece at once", 0, "sub/big.bin", big, ""},
      {"its file cannot be made: the writer's failure comes first", 1, "plain/x", "abc",
       "Data error"},
      {"after a failure in its group: written and reported all the same", 1, "sub/after.txt",
       "x", ""},
      {"failed by the producer: no file, the old one kept", 2, "sub/old.txt", big, "Data error"},
      {"skipped when the writer reaches it", 3, "sub/skipped.txt", "x", ""},
      {"empty", 4, "sub/empty.txt", "", ""},
  };
  for (const bool threaded : {true, false}) {
    SCOPED_TRACE(threaded ? "on its own thread" : "on the producer's thread");
    TestFolder folder;
    std::filesystem::create_directory(folder / "sub");
    WriteFileBytes(folder / "plain", "a file where a folder would be");
    WriteFileBytes(folder / "sub/old.txt", "old content");
    Outcomes outcomes;
    DirectOutput output(folder.path());
    {
      FileWriterThread writer(
          output, [&outcomes](uint32_t tag, const std::string* failure) {
            outcomes.emplace_back(tag, failure ? *failure : "");
          },
          [](uint32_t tag) { return tag == 4; }, threaded);
      for (uint32_t tag = 0; tag < std::size(entries); ++tag) Feed(writer, tag, entries[tag]);
    }
    ASSERT_EQ(outcomes.size(), 5u);
    EXPECT_EQ(outcomes[0], (std::pair<uint32_t, std::string>(0, "")));
    EXPECT_EQ(outcomes[1].first, 1u);
    EXPECT_EQ(outcomes[1].second.rfind("Cannot create file \"" + folder / "plain/x" + "\". ", 0), 0u)
        << outcomes[1].second;
    EXPECT_EQ(outcomes[2], (std::pair<uint32_t, std::string>(2, "")));
    EXPECT_EQ(outcomes[3], (std::pair<uint32_t, std::string>(3, "Data error")));
    EXPECT_EQ(outcomes[4], (std::pair<uint32_t, std::string>(5, "")));
    EXPECT_TRUE(ReadFileBytes(folder / "sub/big.bin") == big);
    EXPECT_EQ(ReadFileBytes(folder / "sub/old.txt"), "old content");
    EXPECT_EQ(folder.ListFiles(), "plain\nsub/after.txt\nsub/big.bin\nsub/empty.txt\nsub/old.txt\n");
  }
}

// The writer passes every call on to its output, in order, and a stored range is copied by the
// writer from the source itself.
// An inflater whose result is not taken restarts the sink: the file then holds only what
// came after the restart, whatever was already handed to the writer or still filling.
TEST(FileWriterThread, ARestartedFileHoldsOnlyWhatCameAfter) {
  const std::string big = CompressibleBytes(3 * FileWriterThread::kPieceSize + 7);
  const struct {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"nothing before", "", "after"},
      {"part of a piece before", "abc", big},
      {"several pieces before, nothing after", big, ""},
  };
  for (const bool threaded : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (threaded ? ", threaded" : ", on the producer's thread"));
      TestFolder folder;
      DirectOutput output(folder.path());
      {
        FileWriterThread writer(output, [](uint32_t, const std::string*) {}, nullptr, threaded);
        writer.Begin(0, 0);
        const EntryTarget target = TargetOf(0, {}, "sub/file.bin");
        writer.MakeFolders(target);
        Sink& file = writer.Open(target);
        file.Append(c.before.data(), c.before.size());
        file.Restart();
        file.Append(c.after.data(), c.after.size());
        writer.Commit();
      }
      EXPECT_TRUE(ReadFileBytes(folder / "sub/file.bin") == c.after);
    }
  }
}

// An inflater may fill the room the sink offers in place and then append from it: on a
// thread the room is in a piece of the queue, without one it is the caller's own scratch;
// the file holds the bytes either way.
TEST(FileWriterThread, BytesFilledInPlaceArriveAsAppended) {
  const std::string data = CompressibleBytes(2 * FileWriterThread::kPieceSize + 300);
  for (const bool threaded : {true, false}) {
    SCOPED_TRACE(threaded ? "on its own thread" : "on the producer's thread");
    testing::RecordingOutput output;
    std::vector<char> scratch(FileWriterThread::kPieceSize);
    {
      FileWriterThread writer(output, [](uint32_t, const std::string*) {}, nullptr, threaded);
      writer.Begin(0, 0);
      EntryTarget target = TargetOf(0, {}, "filled.bin");
      target.size = data.size();
      Sink& sink = writer.Open(target);
      for (size_t at = 0; at < data.size();) {
        size_t room = 0;
        char* buffer = sink.AppendBuffer(1000, 70000, scratch.data(), &room);
        EXPECT_EQ(buffer == scratch.data(), !threaded);
        EXPECT_GE(room, 1000u);
        EXPECT_LE(room, 70000u);
        const size_t n = std::min(room, data.size() - at);
        std::memcpy(buffer, data.data() + at, n);
        sink.Append(buffer, n);
        at += n;
      }
      writer.Commit();
    }
    EXPECT_TRUE(output.files.at("filled.bin") == data);
  }
}

TEST(FileWriterThread, PassesEveryEntryOnToItsOutput) {
  const std::string big = CompressibleBytes(3 * FileWriterThread::kPieceSize + 11);
  const MemorySource source("--" + big);
  for (const bool threaded : {true, false}) {
    SCOPED_TRACE(threaded ? "on its own thread" : "on the producer's thread");
    testing::RecordingOutput output;
    std::vector<uint32_t> committed;
    {
      FileWriterThread writer(
          output, [&committed](uint32_t tag, const std::string* failure) {
            if (!failure) committed.push_back(tag);
          },
          nullptr, threaded);
      writer.Begin(0, 0);
      const EntryTarget copied = TargetOf(0, {}, "d/copied.bin");
      writer.MakeFolders(copied);
      Sink& sink = writer.Open(copied);
      sink.Append("head", 4);
      sink.AppendRange(source, 2, big.size());
      writer.Commit();
      writer.Begin(1, 1);
      writer.Drop("Data error");
    }
    EXPECT_EQ(output.events, (std::vector<std::string>{"folders d/", "open d/copied.bin",
                                                       "commit d/copied.bin", "drop Data error"}));
    EXPECT_TRUE(output.files.at("d/copied.bin") == "head" + big);
    EXPECT_EQ(committed, std::vector<uint32_t>{0});
  }
}

// An output whose sink notes, at every call, how many bytes the writer has counted so far.
class CountWatchingOutput : public EntryOutput, public Sink {
 public:
  explicit CountWatchingOutput(const std::atomic<uint64_t>& written) : written_(written) {}
  void MakeFolders(const EntryTarget&) override {}
  Sink& Open(const EntryTarget&) override { return *this; }
  void Commit() override {}
  void Drop(const std::string&) override {}
  void Append(const char*, size_t n) override { seen.push_back({written_.load(), n}); }
  void AppendRange(const ByteSource&, uint64_t, uint64_t n) override { seen.push_back({written_.load(), n}); }
  void Restart() override { seen.push_back({written_.load(), 0}); }

  std::vector<std::pair<uint64_t, uint64_t>> seen;  // counted before the call, the call's bytes

 private:
  const std::atomic<uint64_t>& written_;
};

// The count of written bytes moves inside an entry, piece by piece, and through a large stored
// range in parts: the progress bar shows a large entry going, not only finished entries.
TEST(FileWriterThread, CountsTheBytesWrittenInsideAnEntry) {
  constexpr uint64_t kPiece = FileWriterThread::kPieceSize;
  constexpr uint64_t kPart = FileWriterThread::kCopyPart;
  const std::string data(2 * kPiece + kPiece / 2, 'x');
  const MemorySource source("unread");
  std::atomic<uint64_t> written{0};
  CountWatchingOutput output(written);
  {
    FileWriterThread writer(output, [](uint32_t, const std::string*) {}, nullptr,
                            /*threaded=*/false, &written);
    writer.Begin(0, 0);
    const EntryTarget target = TargetOf(0, {}, "big.bin");
    writer.MakeFolders(target);
    Sink& sink = writer.Open(target);
    sink.Append(data.data(), data.size());
    sink.AppendRange(source, 0, 2 * kPart + 5);
    writer.Commit();
  }
  const std::vector<std::pair<uint64_t, uint64_t>> expected = {
      {0, kPiece}, {kPiece, kPiece}, {2 * kPiece, kPiece / 2},  // the rest, before the range
      {data.size(), kPart}, {data.size() + kPart, kPart}, {data.size() + 2 * kPart, 5}};
  EXPECT_EQ(output.seen, expected);
  EXPECT_EQ(written.load(), data.size() + 2 * kPart + 5);
  // A restarted entry's bytes are counted again from nothing: the count never runs ahead.
  std::atomic<uint64_t> rewritten{0};
  CountWatchingOutput again(rewritten);
  {
    FileWriterThread writer(again, [](uint32_t, const std::string*) {}, nullptr,
                            /*threaded=*/false, &rewritten);
    writer.Begin(0, 0);
    Sink& sink = writer.Open(TargetOf(0, {}, "again.bin"));
    sink.Append(data.data(), data.size());
    sink.Restart();
    sink.Append("ab", 2);
    writer.Commit();
  }
  EXPECT_EQ(rewritten.load(), 2u);
}

}  // namespace
}  // namespace zond
