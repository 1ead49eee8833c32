// A queue from one producer thread to one consumer thread whose items carry pieces: byte
// buffers of one size from a pool of at most `pieces`, so memory stays bounded and a producer
// that runs ahead of its consumer waits for a piece to come back. Items without a piece (an
// entry's start or end) never wait. The consumer gives every piece back once it has used it.
// Used by the writer thread of the parallel unpacker (archive/output/file_writer_thread.h)
// and the piped sink of the names harvest (archive/names/piped_sink.h).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zond::platform {

template <typename Item>
class PieceQueue {
 public:
  using Piece = std::unique_ptr<char[]>;

  PieceQueue(size_t piece_size, size_t pieces) : piece_size_(piece_size), pieces_(pieces) {}
  PieceQueue(const PieceQueue&) = delete;
  PieceQueue& operator=(const PieceQueue&) = delete;

  size_t piece_size() const { return piece_size_; }

  // A free piece: a new one while fewer than `pieces` exist (std::bad_alloc when it cannot be
  // had), else the next one given back, waiting for it.
  Piece TakePiece() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty() || made_ < pieces_; });
    if (free_.empty()) {
      Piece piece(new char[piece_size_]);
      ++made_;
      return piece;
    }
    Piece piece = std::move(free_.back());
    free_.pop_back();
    return piece;
  }

  // Either side: a piece used, or filled and not handed on.
  void GiveBack(Piece piece) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      free_.push_back(std::move(piece));
    }
    changed_.notify_all();
  }

  void Push(Item item) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      items_.push_back(std::move(item));
    }
    changed_.notify_all();
  }

  // No more items: Pop gives nothing once the queue is empty.
  void Close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }

  // The consumer's: the next item in order, waiting for one; nothing once closed and empty.
  // Calling it again says that the item before is done with.
  std::optional<Item> Pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (busy_ && items_.empty()) changed_.notify_all();  // idle now (WaitUntilIdle)
    busy_ = false;
    changed_.wait(lock, [this] { return !items_.empty() || closed_; });
    if (items_.empty()) return std::nullopt;
    std::optional<Item> item(std::move(items_.front()));
    items_.pop_front();
    busy_ = true;
    return item;
  }

  // The producer's: waits until the consumer is done with every item pushed so far.
  void WaitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return items_.empty() && !busy_; });
  }

 private:
  const size_t piece_size_;
  const size_t pieces_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> items_;
  std::vector<Piece> free_;
  size_t made_ = 0;
  bool closed_ = false;
  bool busy_ = false;  // the consumer holds an item
};

}  // namespace zond::platform
