/*
 * Turns a producer's calls into a queue of items and carries them out on one writer thread, or
 * inside Push when no thread runs. Bytes are gathered into pieces that circulate: TakePiece lends
 * one, HandOver queues it, and ReturnPiece puts it back once Process is through with it. The
 * queue, the free pieces and the finishing flag are shared under mutex_, whereas the open file and
 * the entry state belong to whichever thread runs Process. Items carry their own tag and group, so
 * the producer may Begin the next entry while earlier items still wait.
 */
#include "archive/sink.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

#include "archive/output_path.h"
#include "platform/failure.h"

namespace zond {

void MemorySink::Append(const char* data, size_t n) {
  try {
    bytes_.append(data, n);
  } catch (const std::bad_alloc&) {
    throw Failure(kOutOfMemoryExpanding);
  } catch (const std::length_error&) {
    throw Failure(kOutOfMemoryExpanding);
  }
}

void AtomicFile::Copy(const ByteSource& source, uint64_t offset, uint64_t count) {
  if (count == 0) return;
  const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, FileWriterThread::kPieceSize));
  std::unique_ptr<char[]> buffer;
  try {
    buffer.reset(new char[piece]);
  } catch (const std::bad_alloc&) {
    throw Failure(kOutOfMemory);
  }
  ReadStream region(source, offset, count);
  while (const size_t got = region.Read(buffer.get(), piece)) Write(buffer.get(), got);
}

// The producer's side of one entry's file: fills pieces and hands them to the writer.
class FileWriterThread::QueuedFile : public OutputFile {
 public:
  explicit QueuedFile(FileWriterThread& writer) : writer_(writer) {}
  ~QueuedFile() override {
    // An abandoned entry may still hold a part-filled piece. pieces_made_ is not lowered anywhere,
    // so a piece lost here would shrink the pool for good and could leave TakePiece waiting.
    if (piece_) writer_.ReturnPiece(std::move(piece_));
  }

  void Write(const char* data, size_t n) override {
    while (n > 0) {
      if (writer_.failed_entry_.load() == writer_.tag_) throw Failure(kStreamWriteError);
      if (!piece_) piece_ = writer_.TakePiece();
      // 300000 bytes into an empty piece: 262144 fill it and are handed over, and the other 37856
      // start the next piece.
      const size_t part = std::min(n, kPieceSize - used_);
      std::memcpy(piece_.get() + used_, data, part);
      used_ += part, data += part, n -= part;
      if (used_ == kPieceSize) HandOver();
    }
  }

  void Copy(const ByteSource& source, uint64_t offset, uint64_t count) override {
    // Bytes already gathered come before the copied region in the file, so they must enter the
    // queue first.
    if (used_ > 0) HandOver();
    Item item{Kind::kCopy, writer_.tag_, writer_.group_, {}, nullptr, 0};
    // Only the address is queued, so the source has to stay alive until the writer has dealt with
    // this item.
    item.source = &source, item.offset = offset, item.size = count;
    writer_.Push(std::move(item));
  }

  void Commit() override {
    if (used_ > 0) HandOver();
    writer_.Push({Kind::kCommit, writer_.tag_, writer_.group_, {}, nullptr, 0});
  }

 private:
  void HandOver() {
    writer_.Push({Kind::kData, writer_.tag_, writer_.group_, {}, std::move(piece_), used_});
    used_ = 0;
  }

  FileWriterThread& writer_;
  std::unique_ptr<char[]> piece_;
  size_t used_ = 0;
};

FileWriterThread::FileWriterThread(Done done, Skip skip, bool threaded)
    : done_(std::move(done)), skip_(std::move(skip)) {
  if (!threaded) return;
  try {
    thread_ = std::thread([this] { Loop(); });
  } catch (const std::system_error&) {
    // No thread from the system: Push processes each item at once.
  }
}

FileWriterThread::~FileWriterThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that Loop cannot test the flag, miss the change and then sleep
    // through the notification.
    finishing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void FileWriterThread::Begin(uint32_t tag, uint32_t group) { tag_ = tag, group_ = group; }

std::unique_ptr<OutputFile> FileWriterThread::Open(const std::string& path) {
  auto file = std::make_unique<QueuedFile>(*this);
  Push({Kind::kCreate, tag_, group_, path, nullptr, 0});
  return file;
}

void FileWriterThread::MakeFolders(const std::string& folder) {
  Push({Kind::kFolders, tag_, group_, folder, nullptr, 0});
}

void FileWriterThread::Fail(const std::string& message) {
  Push({Kind::kFail, tag_, group_, message, nullptr, 0});
}

void FileWriterThread::Push(Item item) {
  if (!thread_.joinable()) {
    Process(item);
    // Without a thread the piece is back before Push returns, so TakePiece finds it free and does
    // not block.
    if (item.piece) ReturnPiece(std::move(item.piece));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(item));
  }
  // One condition variable serves both waits, Loop's for items and TakePiece's for free pieces,
  // hence notify_all.
  changed_.notify_all();
}

std::unique_ptr<char[]> FileWriterThread::TakePiece() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !free_pieces_.empty() || pieces_made_ < kPieces; });
  if (free_pieces_.empty()) {
    std::unique_ptr<char[]> piece(new char[kPieceSize]);  // bad_alloc: the entry's failure
    ++pieces_made_;
    return piece;
  }
  std::unique_ptr<char[]> piece = std::move(free_pieces_.back());
  free_pieces_.pop_back();
  return piece;
}

void FileWriterThread::ReturnPiece(std::unique_ptr<char[]> piece) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    free_pieces_.push_back(std::move(piece));
  }
  changed_.notify_all();
}

void FileWriterThread::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !items_.empty() || finishing_; });
    // Tested before finishing_ has any effect, so whatever is still queued at destruction is
    // processed first.
    if (items_.empty()) return;
    Item item = std::move(items_.front());
    items_.pop_front();
    lock.unlock();
    Process(item);
    if (item.piece) ReturnPiece(std::move(item.piece));
    lock.lock();
  }
}

void FileWriterThread::Process(Item& item) {
  // A changed tag is the only sign of a new entry, so neighbouring entries need different tags.
  // The initial UINT64_MAX equals no 32-bit tag, which makes the first item start an entry too.
  if (item.tag != entry_) {
    entry_ = item.tag;
    entry_group_ = item.group;
    file_.reset();
    entry_over_ = failed_group_ == item.group || (skip_ && skip_(item.tag));
  }
  if (entry_over_) return;
  try {
    switch (item.kind) {
      case Kind::kFolders: EnsureFolderPath(item.text); break;
      case Kind::kCreate: file_.emplace(item.text); break;
      case Kind::kData: file_->Write(item.piece.get(), static_cast<size_t>(item.size)); break;
      case Kind::kCopy: file_->Copy(*item.source, item.offset, item.size); break;
      case Kind::kCommit:
        if (file_) file_->Commit();
        file_.reset();
        // Later items of this entry are now ignored, so it gets no second outcome.
        entry_over_ = true;
        done_(item.tag, nullptr);
        break;
      case Kind::kFail: FailEntry(item.text); break;
    }
  } catch (const std::bad_alloc&) {
    FailEntry(kOutOfMemory);
  } catch (const std::exception& e) {
    FailEntry(e.what());
  }
}

void FileWriterThread::FailEntry(const std::string& message) {
  file_.reset();  // removes the temporary file
  entry_over_ = true;
  failed_group_ = entry_group_;
  // Lets the producer's next Write of this entry throw; the atomic is read there without the
  // mutex.
  failed_entry_ = entry_;
  done_(static_cast<uint32_t>(entry_), &message);
}

}  // namespace zond
