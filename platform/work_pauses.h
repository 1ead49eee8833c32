// Pauses inside long work on one thread, so that a window answers while the work goes on: the
// unpack run inside an entry (a stored copy, an inflation, the discarding after the entry's
// size) and the name base load (the split into lines, the build). The caller installs
// WorkPauses for its thread; the work calls PaceWork() after each piece (a copied piece, an
// inflated chunk), or PacedSteps::Step() after each of many tiny steps (a line), which calls
// the installed pause once kWorkBetweenPauses has passed since the last one. Where nothing is
// installed (the command line, the parallel unpacker's workers) PaceWork costs one test.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace zond::platform {

// The one interval of every pause. The window promises to answer at least every 50 ms; the
// gap between two pauses is this plus the piece of work in hand when it runs out (a copied
// piece read from a slow disk, a hashed run of lines), so it stays well below the promise.
inline constexpr std::chrono::milliseconds kWorkBetweenPauses{10};

void PaceWork();

class WorkPauses {
 public:
  // Installs `pause` for the calling thread until the object goes (the one before comes back).
  explicit WorkPauses(std::function<void()> pause);
  ~WorkPauses();
  WorkPauses(const WorkPauses&) = delete;
  WorkPauses& operator=(const WorkPauses&) = delete;

  // Pauses now and starts counting again.
  void PauseNow();
  // Starts counting again (the caller has just paused in its own way, between two entries).
  void Restart() { last_ = Clock::now(); }

 private:
  friend void PaceWork();
  using Clock = std::chrono::steady_clock;

  std::function<void()> pause_;
  Clock::time_point last_;
  WorkPauses* outer_;
  bool pausing_ = false;  // work that a pause runs does not pause again
};

// PaceWork for work of many tiny steps: the clock is looked at once every kStepsPerClockCheck
// steps, cheap next to hashing a line and well inside the interval.
class PacedSteps {
 public:
  static constexpr size_t kStepsPerClockCheck = 4096;
  void Step() {
    if (++steps_ % kStepsPerClockCheck == 0) PaceWork();
  }

 private:
  size_t steps_ = 0;
};

}  // namespace zond::platform
