#include "archive/output/file_writer_thread.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/failure.h"

namespace zond {

// The producer's side of one entry's file: fills pieces and hands them to the writer.
class FileWriterThread::QueuedSink : public Sink {
 public:
  explicit QueuedSink(FileWriterThread& writer) : writer_(writer) {}
  ~QueuedSink() override { Discard(); }

  void Append(const char* data, size_t n) override {
    while (n > 0) {
      if (writer_.failed_entry_.load() == writer_.tag_) throw Failure(kStreamWriteError);
      if (!piece_) piece_ = writer_.queue_.TakePiece();  // bad_alloc: the entry's failure
      const size_t part = std::min(n, kPieceSize - used_);
      std::memcpy(piece_.get() + used_, data, part);
      used_ += part, data += part, n -= part;
      if (used_ == kPieceSize) HandOver();
    }
  }

  void AppendRange(const ByteSource& source, uint64_t offset, uint64_t count) override {
    if (used_ > 0) HandOver();
    do {
      const uint64_t part = std::min(count, kCopyPart);
      Item item = writer_.NewItem(Kind::kCopy);
      item.source = &source, item.offset = offset, item.size = part;
      writer_.Push(std::move(item));
      offset += part, count -= part;
    } while (count > 0);
  }

  // What is filled and not handed over goes; the writer empties the file in its turn.
  void Restart() override {
    Discard();
    writer_.Push(writer_.NewItem(Kind::kRestart));
  }

  // Hands over what is filled.
  void Flush() {
    if (used_ > 0) HandOver();
  }

  // Forgets what is filled and not handed over.
  void Discard() {
    if (piece_) writer_.queue_.GiveBack(std::move(piece_));
    used_ = 0;
  }

 private:
  void HandOver() {
    Item item = writer_.NewItem(Kind::kData);
    item.piece = std::move(piece_), item.size = used_;
    writer_.Push(std::move(item));
    used_ = 0;
  }

  FileWriterThread& writer_;
  std::unique_ptr<char[]> piece_;
  size_t used_ = 0;
};

FileWriterThread::FileWriterThread(EntryOutput& output, Done done, Skip skip, bool threaded,
                                   std::atomic<uint64_t>* written)
    : output_(output), written_(written), done_(std::move(done)), skip_(std::move(skip)),
      queued_(std::make_unique<QueuedSink>(*this)) {
  // Without a thread (none wanted, or none from the system) Push processes each item at once.
  if (threaded) thread_.emplace(1, [this](unsigned) { Loop(); });
  if (thread_ && thread_->started() == 0) thread_.reset();
}

FileWriterThread::~FileWriterThread() {
  queued_.reset();
  if (!thread_) return;
  queue_.Close();
  thread_->Join();
}

void FileWriterThread::Begin(uint32_t tag, uint32_t group) {
  tag_ = tag, group_ = group;
  entry_target_.reset();
}

FileWriterThread::Item FileWriterThread::NewItem(Kind kind) const {
  Item item{kind, tag_, group_, nullptr, {}, nullptr};
  return item;
}

void FileWriterThread::MakeFolders(const EntryTarget& entry) {
  entry_target_ = std::make_shared<const EntryTarget>(entry);
  Item item = NewItem(Kind::kFolders);
  item.entry = entry_target_;
  Push(std::move(item));
}

Sink& FileWriterThread::Open(const EntryTarget& entry) {
  // The target that MakeFolders handed over serves again.
  if (!entry_target_) entry_target_ = std::make_shared<const EntryTarget>(entry);
  Item item = NewItem(Kind::kCreate);
  item.entry = entry_target_;
  Push(std::move(item));
  return *queued_;
}

void FileWriterThread::Commit() {
  queued_->Flush();
  Push(NewItem(Kind::kCommit));
}

void FileWriterThread::Drop(const std::string& message) {
  queued_->Discard();
  Item item = NewItem(Kind::kFail);
  item.message = message;
  Push(std::move(item));
}

void FileWriterThread::Push(Item item) {
  if (thread_) return queue_.Push(std::move(item));
  Process(item);
  if (item.piece) queue_.GiveBack(std::move(item.piece));
}

void FileWriterThread::Loop() {
  while (std::optional<Item> item = queue_.Pop()) {
    Process(*item);
    if (item->piece) queue_.GiveBack(std::move(item->piece));
  }
}

void FileWriterThread::Process(Item& item) {
  if (item.tag != entry_) {
    entry_ = item.tag;
    entry_written_ = 0;
    sink_ = nullptr;
    entry_over_ = skip_ && skip_(item.tag);
  }
  if (entry_over_) return;
  try {
    switch (item.kind) {
      case Kind::kFolders: output_.MakeFolders(*item.entry); break;
      case Kind::kCreate: sink_ = &output_.Open(*item.entry); break;
      case Kind::kData:
        sink_->Append(item.piece.get(), static_cast<size_t>(item.size));
        Written(item.size);
        break;
      case Kind::kCopy:
        sink_->AppendRange(*item.source, item.offset, item.size);
        Written(item.size);
        break;
      case Kind::kRestart:
        sink_->Restart();
        // The bytes counted for the entry are written again.
        if (written_) *written_ -= entry_written_;
        entry_written_ = 0;
        break;
      case Kind::kCommit:
        if (sink_) output_.Commit();
        sink_ = nullptr;
        entry_over_ = true;
        done_(item.tag, nullptr);
        break;
      case Kind::kFail: FailEntry(item.message); break;
    }
  } catch (const std::exception&) {
    FailEntry(FailureTextWithReason(std::current_exception()));
  }
}

void FileWriterThread::Written(uint64_t n) {
  entry_written_ += n;
  if (written_) *written_ += n;
}

void FileWriterThread::FailEntry(const std::string& message) {
  try {
    output_.Drop(message);  // removes the temporary file
  } catch (const std::exception&) {
    // Dropping only releases; the entry's failure is the message already in hand.
  }
  sink_ = nullptr;
  entry_over_ = true;
  failed_entry_ = entry_;
  done_(static_cast<uint32_t>(entry_), &message);
}

}  // namespace zond
