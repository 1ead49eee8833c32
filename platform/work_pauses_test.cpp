// The pauses of long work: installed per thread, by the clock, never nested inside a pause;
// tiny steps look at the clock only every so many steps.
#include "platform/work_pauses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zond::platform {
namespace {

TEST(WorkPauses, ShortWorkAndOtherThreadsDoNotPauseAndThePauseDoesNotNest) {
  int pauses = 0, nested = 0;
  WorkPauses pausing([&] {
    ++pauses;
    PaceWork();  // work done by a pause does not pause again
    std::this_thread::sleep_for(kWorkBetweenPauses * 2);
    PaceWork();
  });
  PaceWork();  // at once: no interval has passed
  EXPECT_EQ(pauses, 0);
  std::thread other([] {
    std::this_thread::sleep_for(kWorkBetweenPauses * 2);
    PaceWork();  // nothing installed on this thread
  });
  other.join();
  EXPECT_EQ(pauses, 0);
  pausing.PauseNow();
  EXPECT_EQ(pauses, 1);
  std::this_thread::sleep_for(kWorkBetweenPauses * 2);
  PaceWork();
  EXPECT_EQ(pauses, 2);
  {
    const WorkPauses inner([&nested] { ++nested; });
    std::this_thread::sleep_for(kWorkBetweenPauses * 2);
    PaceWork();
  }
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(pauses, 2);  // the inner one was installed instead, then the outer came back
}

TEST(PacedSteps, LooksAtTheClockOnlyEverySoManySteps) {
  int pauses = 0;
  const WorkPauses pausing([&pauses] { ++pauses; });
  PacedSteps steps;
  std::this_thread::sleep_for(kWorkBetweenPauses * 2);
  for (size_t k = 1; k < PacedSteps::kStepsPerClockCheck; ++k) steps.Step();
  EXPECT_EQ(pauses, 0);  // the interval is over, but the clock was not looked at yet
  steps.Step();
  EXPECT_EQ(pauses, 1);
  for (size_t k = 0; k < PacedSteps::kStepsPerClockCheck; ++k) steps.Step();
  EXPECT_EQ(pauses, 1);  // looked at again, but too soon
}

}  // namespace
}  // namespace zond::platform
