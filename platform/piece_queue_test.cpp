// The bounded piece queue: items in order, at most so many pieces, a producer that waits for
// a piece given back, the idle wait, the end.
#include "platform/piece_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace zond::platform {
namespace {

struct Filled {
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
};

TEST(PieceQueue, HandsEveryItemOnInOrderWithNoMoreThanItsPieces) {
  constexpr size_t kPieces = 3;
  PieceQueue<Filled> queue(16, kPieces);
  std::string received;
  std::atomic<size_t> held{0}, most_held{0};
  std::thread consumer([&] {
    while (std::optional<Filled> item = queue.Pop()) {
      received.append(item->bytes.get(), item->size);
      --held;
      queue.GiveBack(std::move(item->bytes));
    }
  });
  std::string sent;
  for (int k = 0; k < 200; ++k) {
    Filled item{queue.TakePiece(), static_cast<size_t>(k % 16 + 1)};
    const size_t now = ++held;
    most_held = std::max(most_held.load(), now);
    for (size_t i = 0; i < item.size; ++i) item.bytes[i] = static_cast<char>('a' + (k + i) % 26);
    sent.append(item.bytes.get(), item.size);
    queue.Push(std::move(item));
  }
  queue.Close();
  consumer.join();
  EXPECT_EQ(received, sent);
  EXPECT_LE(most_held.load(), kPieces);
}

// With every piece out, TakePiece waits until one is given back, and then gets that one.
TEST(PieceQueue, TheProducerWaitsForAPieceGivenBack) {
  PieceQueue<Filled> queue(8, 1);
  std::unique_ptr<char[]> only = queue.TakePiece();
  char* const address = only.get();
  std::atomic<bool> taken{false};
  std::thread producer([&] {
    std::unique_ptr<char[]> next = queue.TakePiece();
    EXPECT_EQ(next.get(), address);
    taken = true;
  });
  std::this_thread::yield();
  EXPECT_FALSE(taken.load());
  queue.GiveBack(std::move(only));
  producer.join();
  EXPECT_TRUE(taken.load());
}

// WaitUntilIdle returns only once the consumer is done with every item, not when it has
// merely taken the last one.
TEST(PieceQueue, IdleMeansEveryItemDoneWith) {
  PieceQueue<int> queue(1, 1);
  std::vector<int> done;
  std::atomic<bool> release{false};
  std::thread consumer([&] {
    while (std::optional<int> item = queue.Pop()) {
      while (*item == 2 && !release) std::this_thread::yield();
      done.push_back(*item);
    }
  });
  queue.Push(1);
  queue.Push(2);
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
  });
  queue.WaitUntilIdle();
  EXPECT_TRUE(release.load());
  EXPECT_EQ(done, (std::vector<int>{1, 2}));
  queue.Close();
  consumer.join();
  releaser.join();
}

// Smaller pieces share the budget of `pieces` full ones: twelve quarter pieces come at once
// where three full ones would, the next waits until one is given back, and full pieces kept
// for reuse give way so that everything out and kept stays within the budget.
TEST(PieceQueue, SmallPiecesShareTheBudgetOfFullOnes) {
  PieceQueue<Filled> queue(16, 3);
  queue.GiveBack(queue.TakePiece());  // a full piece kept for reuse
  std::vector<std::unique_ptr<char[]>> quarters;
  for (int k = 0; k < 12; ++k) quarters.push_back(queue.TakePiece(4));
  std::atomic<bool> taken{false};
  std::thread producer([&] {
    std::unique_ptr<char[]> next = queue.TakePiece(4);
    taken = true;
    queue.GiveBack(std::move(next), 4);
  });
  std::this_thread::yield();
  EXPECT_FALSE(taken.load());
  queue.GiveBack(std::move(quarters.back()), 4);
  quarters.pop_back();
  producer.join();
  EXPECT_TRUE(taken.load());
  for (auto& piece : quarters) queue.GiveBack(std::move(piece), 4);
  for (int k = 0; k < 3; ++k) quarters.push_back(queue.TakePiece());  // the full budget again
}

// Items without a piece never wait, and Close lets the consumer take what is left.
TEST(PieceQueue, CloseEndsThePopsOnceTheQueueIsEmpty) {
  PieceQueue<int> queue(1, 0);
  for (int k = 0; k < 5; ++k) queue.Push(k);
  queue.Close();
  std::vector<int> popped;
  while (std::optional<int> item = queue.Pop()) popped.push_back(*item);
  EXPECT_EQ(popped, (std::vector<int>{0, 1, 2, 3, 4}));
  queue.WaitUntilIdle();  // the consumer has ended: idle
}

}  // namespace
}  // namespace zond::platform
