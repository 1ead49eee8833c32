/*
 * Drives FileWriterThread through the calls a producer makes and checks what reaches its output
 * and its callbacks. The tests run both with a thread of its own and on the caller's thread, and
 * expect the same results from both. DirectOutput shows the effect on real files, while
 * RecordingOutput shows the calls passed on. Each writer lives in an inner scope, so results are
 * inspected only after it is destroyed, and whatever it refers to is declared before it.
 */
#include "archive/file_writer_thread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "archive/direct_output.h"
#include "archive/entry_writer.h"
#include "archive/testing/recording_output.h"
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
  std::string name;
  std::string data;
  std::string failure;  // empty: committed
};

using Outcomes = std::vector<std::pair<uint32_t, std::string>>;

// Begin, MakeFolders and Open come in this order, and each entry ends in exactly one Commit or
// Drop on the writer.
void Feed(FileWriterThread& writer, uint32_t tag, const FedEntry& e) {
  writer.Begin(tag);
  const EntryTarget target = TargetOf(tag, {}, e.name);
  writer.MakeFolders(target);
  try {
    // Open gives a reference, not an owned file, so leaving the try block ends nothing by itself;
    // the handler has to call Drop.
    Sink& file = writer.Open(target);
    for (size_t at = 0; at < e.data.size(); at += 50000)
      file.Append(e.data.data() + at, std::min<size_t>(50000, e.data.size() - at));
    if (e.failure.empty()) {
      writer.Commit();
      return;
    }
    throw Failure(e.failure);
  } catch (const Failure& failure) {
    // Takes the failure planned by the table as well as one thrown by Open or Append.
    writer.Drop(failure.what());
  }
}

TEST(FileWriterThread, WritesInOrderAndReportsEachOutcomeOnce) {
  const std::string big = CompressibleBytes(5 * FileWriterThread::kPieceSize + 3);  // all pieces
  // An entry's index is its tag. Entry 1 has two failures, its file and the planned "Data error",
  // to show which is reported. Entry 2 follows it to show that one failure does not stop later
  // entries.
  const FedEntry entries[] = {
      {"more than every piece at once", "sub/big.bin", big, ""},
      {"its file cannot be made: the writer's failure comes first", "plain/x", "abc",
       "Data error"},
      {"after a failure: written and reported all the same", "sub/after.txt", "x", ""},
      {"failed by the producer: no file, the old one kept", "sub/old.txt", big, "Data error"},
      {"skipped when the writer reaches it", "sub/skipped.txt", "x", ""},
      {"empty", "sub/empty.txt", "", ""},
  };
  for (const bool threaded : {true, false}) {
    SCOPED_TRACE(threaded ? "on its own thread" : "on the producer's thread");
    TestFolder folder;
    std::filesystem::create_directory(folder / "sub");
    // With a regular file named "plain", the path "plain/x" has no folder it could be made in.
    WriteFileBytes(folder / "plain", "a file where a folder would be");
    WriteFileBytes(folder / "sub/old.txt", "old content");
    Outcomes outcomes;
    // The writer is given this output by name, so it is declared outside the inner scope and
    // outlives the writer.
    DirectOutput output(folder.path());
    {
      FileWriterThread writer(
          output, [&outcomes](uint32_t tag, const std::string* failure) {
            outcomes.emplace_back(tag, failure ? *failure : "");
          },
          [](uint32_t tag) { return tag == 4; }, threaded);
      for (uint32_t tag = 0; tag < std::size(entries); ++tag) Feed(writer, tag, entries[tag]);
    }
    // Only tag 4, which the skip callback picks, has no outcome: six entries give five.
    ASSERT_EQ(outcomes.size(), 5u);
    EXPECT_EQ(outcomes[0], (std::pair<uint32_t, std::string>(0, "")));
    EXPECT_EQ(outcomes[1].first, 1u);
    // Compares the start of the message only, since the reason that follows is not fixed by the
    // test.
    EXPECT_EQ(outcomes[1].second.rfind("Cannot create file \"" + folder / "plain/x" + "\". ", 0), 0u)
        << outcomes[1].second;
    EXPECT_EQ(outcomes[2], (std::pair<uint32_t, std::string>(2, "")));
    EXPECT_EQ(outcomes[3], (std::pair<uint32_t, std::string>(3, "Data error")));
    EXPECT_EQ(outcomes[4], (std::pair<uint32_t, std::string>(5, "")));
    EXPECT_TRUE(ReadFileBytes(folder / "sub/big.bin") == big);
    EXPECT_EQ(ReadFileBytes(folder / "sub/old.txt"), "old content");
    // Neither skipped.txt nor a temporary file may appear, and "plain" must still be there as a
    // file.
    EXPECT_EQ(folder.ListFiles(), "plain\nsub/after.txt\nsub/big.bin\nsub/empty.txt\nsub/old.txt\n");
  }
}

// The writer passes every call on to its output, in order, and a stored range is copied by the
// writer from the source itself.
TEST(FileWriterThread, PassesEveryEntryOnToItsOutput) {
  const std::string big = CompressibleBytes(3 * FileWriterThread::kPieceSize + 11);
  // The two leading bytes make the range start at 2, so a copy that ignored the offset would begin
  // with "--".
  const MemorySource source("--" + big);
  for (const bool threaded : {true, false}) {
    SCOPED_TRACE(threaded ? "on its own thread" : "on the producer's thread");
    testing::RecordingOutput output;
    std::vector<uint32_t> committed;
    {
      FileWriterThread writer(
          output, [&committed](uint32_t tag, const std::string* failure) {
            // A null failure means that the entry was committed.
            if (!failure) committed.push_back(tag);
          },
          nullptr, threaded);
      writer.Begin(0);
      const EntryTarget copied = TargetOf(0, {}, "d/copied.bin");
      writer.MakeFolders(copied);
      Sink& sink = writer.Open(copied);
      // Bytes from memory come before a range of the source, so the file is right only if the two
      // kinds of append keep their order.
      sink.Append("head", 4);
      sink.AppendRange(source, 2, big.size());
      writer.Commit();
      // This entry is dropped without folders or a file; its Drop must still reach the output.
      writer.Begin(1);
      writer.Drop("Data error");
    }
    EXPECT_EQ(output.events, (std::vector<std::string>{"folders d/", "open d/copied.bin",
                                                       "commit d/copied.bin", "drop Data error"}));
    EXPECT_TRUE(output.files.at("d/copied.bin") == "head" + big);
    EXPECT_EQ(committed, std::vector<uint32_t>{0});
  }
}

// With a `held` callback complete entries are handed over instead of committed. A file whose
// name is free is in place at once and can be withdrawn; one that would replace a file waits
// for Place, and leaves the old file as it was when it is never placed.
TEST(FileWriterThread, HandsOverCompleteEntriesToBeSettledLater) {
  // Four runs: settled by Place or by Withdraw, each with and without a thread.
  for (const bool place_waiting : {true, false}) {
    for (const bool threaded : {true, false}) {
      SCOPED_TRACE(std::string(threaded ? "on its own thread" : "on the producer's thread") +
                   (place_waiting ? ", placed" : ", never placed"));
      TestFolder folder;
      WriteFileBytes(folder / "kept.txt", "old content");
      DirectOutput output(folder.path());
      Outcomes outcomes;
      // Declared outside the writer's scope, because the entries are settled after the writer is
      // gone, and after the output, so that they are destroyed before it.
      std::vector<std::pair<uint32_t, std::unique_ptr<HeldEntry>>> held;
      {
        FileWriterThread writer(
            output, [&outcomes](uint32_t tag, const std::string* failure) {
              outcomes.emplace_back(tag, failure ? *failure : "");
            },
            nullptr, threaded,
            [&held](uint32_t tag, std::unique_ptr<HeldEntry> entry) {
              held.emplace_back(tag, std::move(entry));
            });
        Feed(writer, 0, {"a free name", "d/first.txt", "one", ""});
        Feed(writer, 1, {"failed", "d/second.txt", "two", "Data error"});
        Feed(writer, 2, {"an existing file", "kept.txt", "new", ""});
      }
      // A complete entry goes to the held callback instead of the outcome callback, so only the
      // failure of tag 1 is listed here.
      EXPECT_EQ(outcomes, (Outcomes{{1, "Data error"}}));
      ASSERT_EQ(held.size(), 2u);
      EXPECT_EQ(held[0].first, 0u);
      EXPECT_EQ(held[1].first, 2u);
      // Before anything is settled the two held entries differ: the free name already has its
      // content, while the existing file still has its old bytes.
      EXPECT_EQ(ReadFileBytes(folder / "d/first.txt"), "one");
      EXPECT_EQ(ReadFileBytes(folder / "kept.txt"), "old content");
      if (place_waiting) {
        // The first file is in place already, so Place must leave it as it is; for the second,
        // Place is what replaces the old content.
        held[0].second->Place();
        held[1].second->Place();
        held.clear();
        EXPECT_EQ(ReadFileBytes(folder / "d/first.txt"), "one");
        EXPECT_EQ(ReadFileBytes(folder / "kept.txt"), "new");
      } else {
        // Withdraw takes the first file away again. The second had not replaced anything, so its
        // old content stays.
        held[0].second->Withdraw();
        held[1].second->Withdraw();
        held.clear();
        EXPECT_FALSE(std::filesystem::exists(folder / "d/first.txt"));
        EXPECT_EQ(ReadFileBytes(folder / "kept.txt"), "old content");
      }
      // The listing also shows that no temporary file outlives a held entry, whichever way it was
      // settled.
      EXPECT_EQ(folder.ListFiles(), place_waiting ? "d/first.txt\nkept.txt\n" : "kept.txt\n");
    }
  }
}

}  // namespace
}  // namespace zond
