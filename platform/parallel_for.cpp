/*
 * Runs the work for items 0 to count - 1 on several threads that draw the next index from one
 * shared counter, so a slow item holds up only its own thread. The caller runs the pulse, if there
 * is one, between timed waits and once at the end, then rethrows the first exception recorded.
 */
#include "platform/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "platform/worker_threads.h"

namespace zond::platform {

void ParallelFor(size_t count, unsigned workers,
                 const std::function<void(unsigned worker, size_t item)>& work) {
  ParallelFor(count, workers, work, {}, std::chrono::milliseconds(0));
}

void ParallelFor(size_t count, unsigned workers,
                 const std::function<void(unsigned worker, size_t item)>& work,
                 const std::function<void()>& pulse, std::chrono::milliseconds period) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::condition_variable ended;
  unsigned finished = 0;
  std::exception_ptr first;
  // Workers 8 and count 3 give 3; workers 0 or count 0 gives 1.
  const unsigned wanted =
      static_cast<unsigned>(std::clamp<size_t>(workers, 1, std::max<size_t>(count, 1)));
  {
    WorkerThreads threads(wanted, [&](unsigned worker) {
      try {
        // After a failure no new item starts, but those already running finish.
        for (size_t i = next++; i < count && !failed; i = next++) work(worker, i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!first) first = std::current_exception();
        failed = true;
      }
      std::lock_guard<std::mutex> lock(mutex);
      ++finished;
      ended.notify_all();
    });
    const unsigned running = threads.RunOnCallerIfNone();
    if (pulse) {
      std::unique_lock<std::mutex> lock(mutex);
      while (!ended.wait_for(lock, period, [&] { return finished >= running; })) {
        // Unlocked so that workers can record their end during the pulse.
        lock.unlock();
        pulse();
        lock.lock();
      }
    }
  }
  if (pulse) pulse();
  if (first) std::rethrow_exception(first);
}

}  // namespace zond::platform
