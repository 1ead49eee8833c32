/*
 * Checks that each worker number runs once, that the caller steps in when no thread was started,
 * and that a stored exception becomes its message.
 */
#include "platform/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>

#include "platform/failure.h"

namespace zond {
namespace {

TEST(WorkerThreads, EveryWorkerRunsOnceWithItsNumber) {
  for (const unsigned n : {1u, 4u}) {
    SCOPED_TRACE(n);
    std::mutex mutex;
    // A multiset keeps duplicates, so a number that ran twice fails the comparison; a set would
    // hide it.
    std::multiset<unsigned> ran;
    unsigned running = 0;
    {
      platform::WorkerThreads workers(n, [&](unsigned w) {
        std::lock_guard<std::mutex> lock(mutex);
        ran.insert(w);
      });
      ASSERT_EQ(workers.started(), n);
      running = workers.RunOnCallerIfNone();  // threads were had: nothing runs here
    }
    // The block's end has joined the workers, so ran is complete and is read without the lock.
    EXPECT_EQ(running, n);
    std::multiset<unsigned> expected;
    for (unsigned w = 0; w < n; ++w) expected.insert(w);
    EXPECT_EQ(ran, expected);
  }
}

TEST(WorkerThreads, NoWorkerAskedForRunsWorkZeroOnTheCaller) {
  std::atomic<int> calls{0};
  platform::WorkerThreads workers(0, [&](unsigned w) {
    EXPECT_EQ(w, 0u);
    ++calls;
  });
  EXPECT_EQ(workers.started(), 0u);
  // With n = 0 the constructor runs nothing; work(0) waits for RunOnCallerIfNone.
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(workers.RunOnCallerIfNone(), 1u);
  EXPECT_EQ(calls.load(), 1);
}

TEST(FailureText, SaysWhatEachKindOfFailureCarries) {
  // The int 42 has no what() to quote, so a fixed text is expected for it.
  const struct {
    std::exception_ptr failure;
    const char* text;
  } cases[] = {
      {std::make_exception_ptr(Failure("Stream read error")), "Stream read error"},
      {std::make_exception_ptr(std::bad_alloc()), "Out of memory"},
      {std::make_exception_ptr(std::length_error("too long")), "too long"},
      {std::make_exception_ptr(42), "Unknown error"},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureText(c.failure), c.text);
}

}  // namespace
}  // namespace zond
