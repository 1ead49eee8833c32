// A sink that hands its bytes on to another sink on a thread of its own, in pieces of
// kPieceSize bytes through a bounded piece queue (platform/piece_queue.h), so that making the
// bytes (inflating a large entry) and using them (scanning it) overlap. Memory is bounded by
// the kPieces pieces.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>

#include "archive/inflate/sink.h"
#include "platform/piece_queue.h"
#include "platform/worker_threads.h"

namespace zond {

class PipedSink : public Sink {
 public:
  static constexpr size_t kPieceSize = size_t{1} << 17;
  // One being filled, four waiting, one being used.
  static constexpr size_t kPieces = 6;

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
  struct Filled {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
  };

  void HandOver();
  void Discard();
  void Loop();
  void Stop();

  Sink& to_;
  platform::PieceQueue<Filled> queue_{kPieceSize, kPieces};
  std::unique_ptr<char[]> filling_;
  size_t used_ = 0;
  // Set by the receiver's thread; failure_ is read once it is idle or ended.
  std::atomic<bool> failed_{false};
  std::exception_ptr failure_;
  bool threaded_ = false;
  std::unique_ptr<platform::WorkerThreads> thread_;  // last: ends before the rest goes
};

}  // namespace zond
