#include "archive/names/piped_sink.h"

#include <algorithm>
#include <cstring>

namespace zond {

PipedSink::PipedSink(Sink& to) : to_(to) {
  thread_ = std::make_unique<platform::WorkerThreads>(1, [this](unsigned) { Loop(); });
  // Without a thread Append hands the bytes on itself.
  threaded_ = thread_->started() == 1;
}

PipedSink::~PipedSink() { Stop(); }

void PipedSink::Append(const char* data, size_t n) {
  if (!threaded_) {
    to_.Append(data, n);
    return;
  }
  // Once the receiver has failed nothing more is handed on; Finish reports it.
  while (n > 0 && !failed_) {
    if (!filling_) filling_ = queue_.TakePiece();
    const size_t take = std::min(n, kPieceSize - used_);
    std::memcpy(filling_.get() + used_, data, take);
    used_ += take, data += take, n -= take;
    if (used_ == kPieceSize) HandOver();
  }
}

void PipedSink::HandOver() {
  queue_.Push({std::move(filling_), used_});
  used_ = 0;
}

void PipedSink::Discard() {
  if (filling_) queue_.GiveBack(std::move(filling_));
  used_ = 0;
}

// The receiver's thread. After a failure it only gives the pieces back, so the producer never
// waits for a piece that does not come.
void PipedSink::Loop() {
  while (std::optional<Filled> piece = queue_.Pop()) {
    if (!failed_) {
      try {
        to_.Append(piece->bytes.get(), piece->size);
      } catch (...) {
        failure_ = std::current_exception();
        failed_ = true;
      }
    }
    queue_.GiveBack(std::move(piece->bytes));
  }
}

void PipedSink::Restart() {
  Discard();
  if (!threaded_) {
    to_.Restart();
    return;
  }
  queue_.WaitUntilIdle();
  if (failure_) std::rethrow_exception(failure_);
  to_.Restart();
}

void PipedSink::Stop() {
  if (!threaded_) return;
  queue_.Close();
  thread_->Join();
  threaded_ = false;
}

void PipedSink::Finish() {
  if (threaded_ && used_ > 0 && !failed_) HandOver();
  Stop();
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace zond
