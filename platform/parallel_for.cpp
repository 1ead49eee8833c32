#include "platform/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

#include "platform/worker_threads.h"

namespace zond::platform {

void ParallelFor(size_t count, unsigned workers,
                 const std::function<void(unsigned worker, size_t item)>& work) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::exception_ptr first;
  const unsigned wanted =
      static_cast<unsigned>(std::clamp<size_t>(workers, 1, std::max<size_t>(count, 1)));
  {
    WorkerThreads threads(wanted, [&](unsigned worker) {
      try {
        for (size_t i = next++; i < count && !failed; i = next++) work(worker, i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!first) first = std::current_exception();
        failed = true;
      }
    });
    threads.RunOnCallerIfNone();
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace zond::platform
