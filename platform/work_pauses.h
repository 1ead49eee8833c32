// Pauses inside long work on one thread, so that the window of the unpack run answers not
// only between entries but inside one: a stored copy, an inflation, the discarding after the
// entry's size. The run installs WorkPauses for its thread; the core's loops call PaceWork()
// after each piece of work (a copied piece, an inflated chunk), which calls the installed
// pause once kWorkBetweenPauses has passed since the last one. Where nothing is installed
// (the command line, the parallel unpacker's workers) PaceWork costs one test.
#pragma once

#include <chrono>
#include <functional>

namespace zond::platform {

// Short next to the 50 ms in which the window answers: it decides itself what a pause does.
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

}  // namespace zond::platform
