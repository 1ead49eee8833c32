// Pauses in the long work of a name base load (the file read, the split into lines, the
// build): `pause` (may be empty) is called on the working thread once kWorkBetweenPauses have
// passed since the last call, the clock looked at every kStepsPerClockCheck steps of work.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace zond {

class Pacer {
 public:
  // Well inside the 50 ms the caller is promised, and cheap next to hashing a line.
  static constexpr size_t kStepsPerClockCheck = 4096;
  static constexpr std::chrono::milliseconds kWorkBetweenPauses{20};

  explicit Pacer(const std::function<void()>& pause) : pause_(pause), last_(Clock::now()) {}
  void Step() {
    if (!pause_ || ++steps_ % kStepsPerClockCheck != 0) return;
    if (Clock::now() - last_ < kWorkBetweenPauses) return;
    pause_();
    last_ = Clock::now();
  }

 private:
  using Clock = std::chrono::steady_clock;
  const std::function<void()>& pause_;
  Clock::time_point last_;
  size_t steps_ = 0;
};

}  // namespace zond
