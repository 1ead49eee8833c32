/*
 * Spreads the item numbers 0 to count - 1 over threads that each take the next free one, and
 * returns once all have ended, throwing again the first exception caught.
 */
#include "archive/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zond {

void ParallelFor(size_t count, unsigned workers,
                 const std::function<void(unsigned worker, size_t item)>& work) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::exception_ptr first;
  auto loop = [&](unsigned worker) {
    try {
      // After a failure no new item starts, but items already running finish.
      for (size_t i = next++; i < count && !failed; i = next++) work(worker, i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      // First in time, which need not be the lowest item.
      if (!first) first = std::current_exception();
      failed = true;
    }
  };
  // At least one and at most count threads: 8 workers for 3 items give 3.
  const unsigned threads_wanted =
      static_cast<unsigned>(std::clamp<size_t>(workers, 1, std::max<size_t>(count, 1)));
  std::vector<std::thread> threads;
  try {
    for (unsigned w = 0; w < threads_wanted; ++w) threads.emplace_back(loop, w);
  } catch (const std::system_error&) {
    // The system gives no more threads: the ones running do the work.
  }
  // Without a single thread, the caller does the work as worker 0.
  if (threads.empty()) loop(0);
  for (std::thread& t : threads) t.join();
  if (first) std::rethrow_exception(first);
}

}  // namespace zond
