#include "platform/worker_threads.h"

#include <system_error>

namespace zond::platform {

WorkerThreads::WorkerThreads(unsigned n, std::function<void(unsigned worker)> work)
    : work_(std::move(work)) {
  threads_.reserve(n);
  try {
    for (unsigned w = 0; w < n; ++w) threads_.emplace_back(work_, w);
  } catch (const std::system_error&) {
    // The system gives no more threads: the ones running are the workers.
  }
}

WorkerThreads::~WorkerThreads() { Join(); }

unsigned WorkerThreads::RunOnCallerIfNone() {
  if (!threads_.empty()) return started();
  work_(0);
  return 1;
}

void WorkerThreads::Join() {
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
}

}  // namespace zond::platform
