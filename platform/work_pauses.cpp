/*
 * Keeps a per-thread chain of pauses linked through outer_ and runs the innermost when due, so
 * objects must go in reverse order on their own thread.
 */
#include "platform/work_pauses.h"

namespace zond::platform {
namespace {
thread_local WorkPauses* current = nullptr;
}  // namespace

WorkPauses::WorkPauses(std::function<void()> pause)
    : pause_(std::move(pause)), last_(Clock::now()), outer_(current) {
  current = this;
}

WorkPauses::~WorkPauses() { current = outer_; }

void WorkPauses::PauseNow() {
  if (pausing_) return;
  pausing_ = true;
  try {
    pause_();
  } catch (...) {
    // Left set, this flag would make every later pause return at once.
    pausing_ = false;
    throw;
  }
  pausing_ = false;
  // Counted from the pause's end, so its own length is not taken for work.
  last_ = Clock::now();
}

void PaceWork() {
  WorkPauses* pauses = current;
  if (pauses == nullptr || pauses->pausing_) return;
  if (WorkPauses::Clock::now() - pauses->last_ >= kWorkBetweenPauses) pauses->PauseNow();
}

}  // namespace zond::platform
