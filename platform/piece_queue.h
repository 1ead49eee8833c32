// A queue from one producer thread to one consumer thread whose items carry pieces: byte
// buffers of at most one size, together never more than `pieces` of that size, so memory stays
// bounded and a producer that runs ahead of its consumer waits for pieces to come back. A
// piece may be smaller (a small file's bytes need no more), so that many small ones can wait.
// Items without a piece (an entry's start or end) never wait. The consumer gives every piece
// back once it has used it.
// Used by the writer thread of the parallel unpacker (archive/output/file_writer_thread.h)
// and the piped sink of the names harvest (archive/names/piped_sink.h).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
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

  // A free piece of `size` bytes (at most piece_size()), waiting while the pieces out would
  // hold more than `pieces` pieces of piece_size() (one piece is always had): one given back
  // when it is of that size, else a new one (std::bad_alloc when it cannot be had).
  Piece TakePiece(size_t size) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this, size] { return out_ == 0 || out_ + size <= Budget(); });
    out_ += size;
    if (size == piece_size_ && !free_.empty()) {
      Piece piece = std::move(free_.back());
      free_.pop_back();
      return piece;
    }
    // Pieces kept for reuse give way, so that all of them together stay within the budget.
    while (!free_.empty() && out_ + free_.size() * piece_size_ > Budget()) free_.pop_back();
    lock.unlock();
    try {
      return Piece(new char[size]);
    } catch (const std::bad_alloc&) {
      GiveBack(nullptr, size);
      throw;
    }
  }
  Piece TakePiece() { return TakePiece(piece_size_); }

  // Either side: a piece of `size` bytes used, or filled and not handed on.
  void GiveBack(Piece piece, size_t size) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      out_ -= size;
      if (piece && size == piece_size_) free_.push_back(std::move(piece));
    }
    changed_.notify_all();
  }
  void GiveBack(Piece piece) { GiveBack(std::move(piece), piece_size_); }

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
  size_t Budget() const { return pieces_ * piece_size_; }

  std::vector<Piece> free_;  // of piece_size_, for reuse
  size_t out_ = 0;           // bytes of the pieces taken and not given back
  bool closed_ = false;
  bool busy_ = false;  // the consumer holds an item
};

}  // namespace zond::platform
