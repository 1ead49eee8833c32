#include "archive/output/file_writer_thread.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/failure.h"

namespace zond {
namespace {

// What making, naming and closing one file costs the writer, counted as this many bytes in
// its backlog.
constexpr uint64_t kFileCost = uint64_t{64} << 10;

}  // namespace

// The producer's side of one entry's file: fills pieces and hands them to the writer, or,
// without a writer thread, hands the producer's own bytes to the writer at once.
class FileWriterThread::QueuedSink : public Sink {
 public:
  explicit QueuedSink(FileWriterThread& writer) : writer_(writer) {}
  ~QueuedSink() override { Discard(); }

  // A new entry of `size` bytes.
  void Start(uint64_t size) {
    Discard();
    size_ = size, appended_ = 0;
  }

  char* AppendBuffer(size_t least, size_t want, char* scratch, size_t* room) override {
    if (!writer_.thread_ || least > kPieceSize) return Sink::AppendBuffer(least, want, scratch, room);
    if (piece_ && capacity_ - used_ < least) HandOver();
    if (!piece_) Take(want);
    *room = std::min(want, capacity_ - used_);
    return piece_.get() + used_;
  }

  void Append(const char* data, size_t n) override {
    StageTimer timer(Stage::kHandOver);
    appended_ += n;
    if (!writer_.thread_) return PassOn(data, n);
    if (piece_ && data == piece_.get() + used_ && n <= capacity_ - used_) {
      if (writer_.failed_entry_.load() == writer_.tag_) throw Failure(kStreamWriteError);
      used_ += n;  // filled in place
      if (used_ == capacity_) HandOver();
      return;
    }
    while (n > 0) {
      if (writer_.failed_entry_.load() == writer_.tag_) throw Failure(kStreamWriteError);
      if (!piece_) Take(n);
      const size_t part = std::min(n, capacity_ - used_);
      std::memcpy(piece_.get() + used_, data, part);
      used_ += part, data += part, n -= part;
      if (used_ == capacity_) HandOver();
    }
  }

  void AppendRange(const ByteSource& source, uint64_t offset, uint64_t count) override {
    if (used_ > 0) HandOver();
    appended_ += count;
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
    appended_ = 0;
    writer_.Push(writer_.NewItem(Kind::kRestart));
  }

  // Hands over what is filled.
  void Flush() {
    if (used_ > 0) HandOver();
  }

  // Forgets what is filled and not handed over.
  void Discard() {
    if (piece_) writer_.queue_.GiveBack(std::move(piece_), capacity_);
    used_ = 0;
  }

 private:
  // A piece for the next bytes: as large as what the entry still has to come (and one byte,
  // which shows an inflater's stream running longer), at least `length`, at most kPieceSize.
  void Take(size_t length) {
    const uint64_t rest = size_ > appended_ ? size_ - appended_ : 0;
    capacity_ = static_cast<size_t>(
        std::clamp<uint64_t>(rest + 1, std::min(length, kPieceSize), kPieceSize));
    StageTimer waiting(Stage::kPieceWait);
    piece_ = writer_.queue_.TakePiece(capacity_);  // bad_alloc: the entry's failure
  }

  // Without a thread: straight to the writer, in parts of at most kPieceSize.
  void PassOn(const char* data, size_t n) {
    while (n > 0) {
      if (writer_.failed_entry_.load() == writer_.tag_) throw Failure(kStreamWriteError);
      Item item = writer_.NewItem(Kind::kData);
      item.data = data, item.size = std::min(n, kPieceSize);
      writer_.Push(std::move(item));
      data += item.size, n -= item.size;
    }
  }

  void HandOver() {
    Item item = writer_.NewItem(Kind::kData);
    item.data = piece_.get(), item.size = used_, item.capacity = capacity_;
    item.piece = std::move(piece_);
    writer_.Push(std::move(item));
    used_ = 0;
  }

  FileWriterThread& writer_;
  std::unique_ptr<char[]> piece_;
  size_t capacity_ = 0;
  size_t used_ = 0;
  uint64_t size_ = 0;      // of the entry
  uint64_t appended_ = 0;  // of the entry so far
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
  Item item;
  item.kind = kind, item.tag = tag_, item.group = group_;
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
  queued_->Start(entry.size);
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
  if (!thread_) return Process(item);
  backlog_.fetch_add(item.kind == Kind::kCreate ? kFileCost : item.size, std::memory_order_relaxed);
  queue_.Push(std::move(item));
}

void FileWriterThread::Loop() {
  for (;;) {
    StageTimer idle(Stage::kWriterIdle);
    std::optional<Item> item = queue_.Pop();
    idle.Stop();
    if (!item) return;
    Process(*item);
    Processed(*item);
  }
}

void FileWriterThread::Processed(Item& item) {
  backlog_.fetch_sub(item.kind == Kind::kCreate ? kFileCost : item.size, std::memory_order_relaxed);
  if (item.piece) queue_.GiveBack(std::move(item.piece), item.capacity);
}

Stage FileWriterThread::StageOf(Kind kind) {
  switch (kind) {
    case Kind::kFolders: return Stage::kFolders;
    case Kind::kCreate: return Stage::kCreate;
    case Kind::kData: case Kind::kRestart: return Stage::kWrite;
    case Kind::kCopy: return Stage::kCopy;
    default: return Stage::kPlace;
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
  StageTimer timer(StageOf(item.kind));
  try {
    switch (item.kind) {
      case Kind::kFolders: output_.MakeFolders(*item.entry); break;
      case Kind::kCreate: sink_ = &output_.Open(*item.entry); break;
      case Kind::kData:
        sink_->Append(item.data, static_cast<size_t>(item.size));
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
