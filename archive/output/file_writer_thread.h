// A thread that makes, writes and renames the files of one producer in the order it hands
// them over, so that the system's writing of one piece overlaps the making of the next. It is
// an EntryOutput for the producer and passes every entry on to another EntryOutput (the one
// that really writes, e.g. DirectOutput) on its own thread.
//
// The producer announces each entry with Begin (a tag and the group of entries it belongs to),
// then uses it as an EntryOutput. Its bytes go over in pieces through a bounded piece queue
// (platform/piece_queue.h): pieces of at most kPieceSize bytes, together at most kPieces of
// that size; a small entry's piece is only as large as the entry, so that many small files
// can wait while the writer is busy making files. The
// producer can fill a piece in place (Sink::AppendBuffer): an inflater then writes straight
// into it. An AppendRange is done by the writer, which reads the source itself (its ReadAt is
// safe on several threads).
//
// The outcome of each entry reaches `done` on the writer thread, in order: no message when the
// file was committed, else the entry's first failure (a failure of the writer comes before the
// producer's later ones). An entry is dropped without an outcome only when `skip` says so when
// the writer reaches it (an entry after a failure of its group gets its outcome like any
// other). Made with threaded false, or without a thread from the system, the writing happens
// on the producer's thread, alike, with no piece and no copy between them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/inflate/stage_times.h"
#include "archive/output/entry_output.h"
#include "platform/piece_queue.h"
#include "platform/worker_threads.h"

namespace zond {

class FileWriterThread : public EntryOutput {
 public:
  static constexpr size_t kPieceSize = kCopyPieceSize;
  static constexpr size_t kPieces = 32;
  using Done = std::function<void(uint32_t tag, const std::string* failure)>;
  using Skip = std::function<bool(uint32_t tag)>;

  // A stored range is handed over in parts of at most this many bytes, so that `written`
  // moves inside a large stored entry too.
  static constexpr uint64_t kCopyPart = uint64_t{16} << 20;

  // REQUIRES: output outlives the writer and is used by nobody else meanwhile. `written` (may
  // be null) counts up every byte the writer has written, inside unfinished entries too.
  FileWriterThread(EntryOutput& output, Done done, Skip skip, bool threaded = true,
                   std::atomic<uint64_t>* written = nullptr);
  ~FileWriterThread() override;  // writes out everything handed over, then ends the thread
  FileWriterThread(const FileWriterThread&) = delete;
  FileWriterThread& operator=(const FileWriterThread&) = delete;

  void Begin(uint32_t tag, uint32_t group);
  // Made by the writer.
  void MakeFolders(const EntryTarget& entry) override;
  // The entry's file, to be made by the writer. The sink's Append fails with "Stream write
  // error" once the writer has failed the entry, so that the producer stops early.
  Sink& Open(const EntryTarget& entry) override;
  void Commit() override;
  // The entry failed on the producer's side (its file, if any, is dropped by the writer).
  // REQUIRES: every entry that is not committed ends with Drop.
  void Drop(const std::string& message) override;

  // Bytes handed over and not yet written, with a share for each file not yet made: the
  // producer with several writers gives the next group to the least busy one.
  uint64_t Backlog() const { return backlog_.load(std::memory_order_relaxed); }
  bool threaded() const { return thread_.has_value(); }

 private:
  class QueuedSink;
  enum class Kind { kFolders, kCreate, kData, kCopy, kRestart, kCommit, kFail };
  struct Item {
    Kind kind = Kind::kData;
    uint32_t tag = 0;
    uint32_t group = 0;
    std::shared_ptr<const EntryTarget> entry;  // kFolders, kCreate
    std::string message;                       // kFail
    const char* data = nullptr;                // kData: in `piece`, or the producer's own
    std::unique_ptr<char[]> piece;             // kData, when handed over
    size_t capacity = 0;                       // of the piece
    uint64_t size = 0;                         // of the data, or of the kCopy
    const ByteSource* source = nullptr;        // kCopy, from offset
    uint64_t offset = 0;
  };

  static Stage StageOf(Kind kind);
  Item NewItem(Kind kind) const;
  void Push(Item item);
  void Loop();
  void Process(Item& item);
  void Processed(Item& item);  // the item's piece and backlog given back
  void FailEntry(const std::string& message);
  void Written(uint64_t n);  // counts bytes of the writer's entry as written

  EntryOutput& output_;
  std::atomic<uint64_t>* const written_;
  const Done done_;
  const Skip skip_;
  uint32_t tag_ = 0;  // the producer's current entry
  uint32_t group_ = 0;
  std::shared_ptr<const EntryTarget> entry_target_;
  std::unique_ptr<QueuedSink> queued_;
  std::atomic<uint64_t> backlog_{0};

  platform::PieceQueue<Item> queue_{kPieceSize, kPieces};
  std::atomic<uint64_t> failed_entry_{UINT64_MAX};  // tag of the entry the writer failed last

  // The writer's own state.
  Sink* sink_ = nullptr;         // of the entry the writer is at, once opened
  uint64_t entry_ = UINT64_MAX;  // tag of the entry the writer is at
  uint64_t entry_written_ = 0;  // bytes of the entry the writer is at, counted in written_
  bool entry_over_ = false;  // dropped, failed or committed
  std::optional<platform::WorkerThreads> thread_;  // none: the producer's thread writes
};

}  // namespace zond
