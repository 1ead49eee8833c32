// A sink that hands its bytes on to another sink on a thread of its own, through at most
// kPieces pieces of kPieceSize bytes, so that making the bytes (inflating a large entry) and
// using them (scanning it) overlap. Memory is bounded by the pieces.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "archive/inflate/sink.h"
#include "platform/worker_threads.h"

namespace zond {

class PipedSink : public Sink {
 public:
  static constexpr size_t kPieceSize = size_t{1} << 17;
  static constexpr size_t kPieces = 4;

  // REQUIRES: `to` outlives this object and is used by no one else until Finish returns.
  // Without a thread from the system, the bytes go to `to` on the calling thread.
  explicit PipedSink(Sink& to);
  // Hands on what is left, ends the thread. Rethrows the first failure of `to`.
  void Finish();
  ~PipedSink() override;  // ends the thread; a failure of `to` is dropped

  void Append(const char* data, size_t n) override;
  // Waits until the receiver has taken every piece handed over, drops the piece being filled,
  // then restarts the receiver (on this thread, while the other waits).
  void Restart() override;
  bool Restartable() const override { return to_.Restartable(); }

 private:
  void Push(std::string piece);
  void Loop();
  void Stop();

  Sink& to_;
  std::string filling_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> pieces_;
  std::vector<std::string> spare_;
  bool ending_ = false;
  bool busy_ = false;  // the receiver is taking a piece
  std::exception_ptr failure_;
  bool threaded_ = false;
  std::unique_ptr<platform::WorkerThreads> thread_;  // last: ends before the rest goes
};

}  // namespace zond
