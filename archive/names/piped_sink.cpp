#include "archive/names/piped_sink.h"

#include <algorithm>

namespace zond {

PipedSink::PipedSink(Sink& to) : to_(to) {
  filling_.reserve(kPieceSize);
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
  while (n > 0) {
    const size_t take = std::min(n, kPieceSize - filling_.size());
    filling_.append(data, take);
    data += take;
    n -= take;
    if (filling_.size() == kPieceSize) Push(std::move(filling_));
  }
}

void PipedSink::Push(std::string piece) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return pieces_.size() < kPieces || failure_; });
  if (failure_) {
    // The receiver has failed: nothing more is handed on; Finish reports it.
    filling_.clear();
    return;
  }
  pieces_.push_back(std::move(piece));
  if (!spare_.empty()) {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  }
  filling_.clear();
  filling_.reserve(kPieceSize);
  changed_.notify_all();
}

void PipedSink::Loop() {
  while (true) {
    std::string piece;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !pieces_.empty() || ending_; });
      if (pieces_.empty()) return;
      piece = std::move(pieces_.front());
      pieces_.pop_front();
      busy_ = true;
      changed_.notify_all();
    }
    try {
      to_.Append(piece.data(), piece.size());
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      failure_ = std::current_exception();
      pieces_.clear();
      busy_ = false;
      changed_.notify_all();
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = false;
    changed_.notify_all();
    if (spare_.size() < kPieces) spare_.push_back(std::move(piece));
  }
}

void PipedSink::Restart() {
  filling_.clear();
  if (!threaded_) {
    to_.Restart();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return (pieces_.empty() && !busy_) || failure_; });
  if (failure_) std::rethrow_exception(failure_);
  to_.Restart();
}

void PipedSink::Stop() {
  if (!threaded_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    changed_.notify_all();
  }
  thread_->Join();
  threaded_ = false;
}

void PipedSink::Finish() {
  if (threaded_ && !filling_.empty()) Push(std::move(filling_));
  Stop();
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace zond
