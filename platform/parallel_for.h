// Runs work(worker, item) for every item 0 .. count-1 on up to `workers` threads, the items
// taken in ascending order as threads come free. The first exception stops the taking of new
// items and is rethrown on the calling thread once every thread has ended. With no thread
// from the system the calling thread does the work.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace zond::platform {

void ParallelFor(size_t count, unsigned workers,
                 const std::function<void(unsigned worker, size_t item)>& work);

// The same, and meanwhile pulse() on the calling thread about every `period` while the
// workers run, and once when they have all ended (before a failure is rethrown): for a
// progress bar. With no thread from the system the calling thread works, and pulses only at
// the end.
void ParallelFor(size_t count, unsigned workers,
                 const std::function<void(unsigned worker, size_t item)>& work,
                 const std::function<void()>& pulse, std::chrono::milliseconds period);

}  // namespace zond::platform
