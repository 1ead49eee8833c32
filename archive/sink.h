// Where unpacked bytes go: one small interface that the output file and the memory buffer of
// the tests both implement, so the inflation and the stored copy never hold an entry whole.
// An entry's file is an OutputFile: written now (AtomicFile) or by a writer thread
// (FileWriterThread), either way under a temporary name and renamed only when complete.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/byte_source.h"
#include "platform/files.h"

namespace zond {

class Sink {
 public:
  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  virtual ~Sink() = default;
  virtual void Append(const char* data, size_t n) = 0;
};

// Collects the bytes in memory. Fails with "Out of memory while expanding memory stream"
// when it cannot grow.
class MemorySink : public Sink {
 public:
  void Append(const char* data, size_t n) override;
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// One entry's output file. Destroyed without Commit(), it leaves no file behind.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual void Write(const char* data, size_t n) = 0;
  // Appends `count` bytes of the source from `offset` on, in pieces of at most 1 MiB. Fails
  // with "Stream read error" when the source ends first.
  virtual void Copy(const ByteSource& source, uint64_t offset, uint64_t count) = 0;
  virtual void Commit() = 0;
};

// Written on the calling thread: platform::AtomicOutputFile, with its failures.
class AtomicFile : public OutputFile {
 public:
  explicit AtomicFile(const std::string& path) : file_(path) {}
  void Write(const char* data, size_t n) override { file_.Write(data, n); }
  void Copy(const ByteSource& source, uint64_t offset, uint64_t count) override;
  void Commit() override { file_.Commit(); }

 private:
  platform::AtomicOutputFile file_;
};

// Appends to an output file.
class FileSink : public Sink {
 public:
  explicit FileSink(OutputFile& file) : file_(file) {}
  void Append(const char* data, size_t n) override { file_.Write(data, n); }

 private:
  OutputFile& file_;
};

// A thread that makes, writes and renames the files of one producer in the order it hands
// them over, so that the system's writing of one piece overlaps the making of the next. The
// producer announces each entry with Begin (a tag and the group of entries it belongs to);
// the entry then gets its folders and an OutputFile (Open), or only its failure (Fail). At
// most kPieces pieces of kPieceSize bytes wait at a time. A Copy is done by the writer, which
// reads the source itself (its ReadAt is safe on several threads).
//
// The outcome of each entry reaches `done` on the writer thread, in order: no message when the
// file was committed, else the entry's first failure (a failure of the writer comes before the
// producer's later ones). An entry is dropped without an outcome when `skip` says so when the
// writer reaches it, or when an earlier entry of its group failed. Made with threaded false,
// or without a thread from the system, the writing happens on the producer's thread, alike.
class FileWriterThread {
 public:
  static constexpr size_t kPieceSize = size_t{1} << 18;
  static constexpr size_t kPieces = 32;
  using Done = std::function<void(uint32_t tag, const std::string* failure)>;
  using Skip = std::function<bool(uint32_t tag)>;

  FileWriterThread(Done done, Skip skip, bool threaded = true);
  ~FileWriterThread();  // writes out everything handed over, then ends the thread
  FileWriterThread(const FileWriterThread&) = delete;
  FileWriterThread& operator=(const FileWriterThread&) = delete;

  void Begin(uint32_t tag, uint32_t group);
  // The folders of the entry's path (EnsureFolderPath), made by the writer.
  void MakeFolders(const std::string& folder);
  // The entry's file at path, to be made by the writer. Its Write fails with "Stream write
  // error" once the writer has failed the entry, so that the producer stops early.
  std::unique_ptr<OutputFile> Open(const std::string& path);
  // The entry failed on the producer's side (its file, if any, is removed). REQUIRES: every
  // entry that is not committed ends with Fail.
  void Fail(const std::string& message);

 private:
  class QueuedFile;
  enum class Kind { kFolders, kCreate, kData, kCopy, kCommit, kFail };
  struct Item {
    Kind kind;
    uint32_t tag;
    uint32_t group;
    std::string text;                    // the folder, the path or the message
    std::unique_ptr<char[]> piece;       // kData
    uint64_t size = 0;                   // of the piece, or of the kCopy
    const ByteSource* source = nullptr;  // kCopy, from offset
    uint64_t offset = 0;
  };

  void Push(Item item);
  std::unique_ptr<char[]> TakePiece();
  void ReturnPiece(std::unique_ptr<char[]> piece);
  void Loop();
  void Process(Item& item);
  void FailEntry(const std::string& message);

  const Done done_;
  const Skip skip_;
  uint32_t tag_ = 0;  // the producer's current entry
  uint32_t group_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> items_;
  std::vector<std::unique_ptr<char[]>> free_pieces_;
  size_t pieces_made_ = 0;
  bool finishing_ = false;
  std::atomic<uint64_t> failed_entry_{UINT64_MAX};  // tag of the entry the writer failed last

  // The writer's own state.
  std::optional<AtomicFile> file_;
  uint64_t entry_ = UINT64_MAX;  // tag of the entry the writer is at
  uint32_t entry_group_ = 0;
  bool entry_over_ = false;  // dropped, failed or committed
  std::optional<uint32_t> failed_group_;
  std::thread thread_;
};

}  // namespace zond
