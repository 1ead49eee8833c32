// Worker threads for the core's parallel work (unpacking, packing, a writer thread). The
// system may give fewer threads than asked, or none: workers that share one queue of work
// still get all of it done by the ones that run, and RunOnCallerIfNone lets the calling thread
// be the one worker when no thread could be had.
#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace zond::platform {

class WorkerThreads {
 public:
  // Starts work(w) for w = 0, 1, ... n - 1, each on a thread of its own, as many as the
  // system gives (in order: the workers that run are 0 .. started() - 1).
  WorkerThreads(unsigned n, std::function<void(unsigned worker)> work);
  ~WorkerThreads();  // Join()
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  unsigned started() const { return static_cast<unsigned>(threads_.size()); }
  // When no thread was started, runs work(0) on the calling thread and returns after it.
  // Returns how many workers ran or run: started(), or 1.
  unsigned RunOnCallerIfNone();
  // Waits until every started worker has returned.
  void Join();

 private:
  std::function<void(unsigned)> work_;
  std::vector<std::thread> threads_;
};

}  // namespace zond::platform
