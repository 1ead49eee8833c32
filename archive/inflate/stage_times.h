// Where an unpack spends its time, stage by stage: the program's own counters behind
// ZOND_STAGE_TIMES (zond unpack prints them on standard error at the end). Off unless
// started: a StageTimer then costs one relaxed load and no clock read. Times are summed over
// the threads that spent them (thread-seconds), so stages of several threads can add up to
// more than the run's wall time, which the report gives beside them. Here, in the lowest
// stage that is timed, so that inflation, output and unpack all see it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace zond {

enum class Stage {
  kOpenArchive,   // the archive opened, its header and record table read
  kNameBase,      // the name base loaded
  kNaming,        // names resolved, entries chosen, folders to make noted
  kRun,           // the parallel run, wall: from its start to its last worker's end
  kThreadStart,   // from the run's start until each worker takes its first entry
  kRead,          // packed bytes read from the archive
  kInflate,       // inflation proper (its reads and hand-overs taken out)
  kHandOver,      // inflated bytes handed to the writer (copies, queue)
  kPieceWait,     // the inflater waits for a free piece (the writer is behind)
  kFolders,       // folders made or opened
  kCreate,        // files created
  kWrite,         // inflated bytes written
  kCopy,          // stored entries copied
  kPlace,         // files finished and given their names
  kWriterIdle,    // a writer thread waits for work (the inflater is behind)
  kTailIdle,      // a worker done while others still run (the end of the run)
  kFinish,        // after the run: the report, folders left empty removed
  kCount
};

class StageTimes {
 public:
  // Every count back to zero, and the timing on.
  static void Start();
  static bool Enabled() { return enabled_.load(std::memory_order_relaxed); }
  static void Add(Stage stage, std::chrono::nanoseconds time, uint64_t count = 1);
  // The timing off again; one line per stage ("NAME  SECONDS s  COUNT"), in the order above.
  // REQUIRES: no timer runs.
  static std::string Finish();

 private:
  static std::atomic<bool> enabled_;
};

// Adds the time from its making to its end to `stage`, when enabled, less the time of the
// timers made inside it on the same thread (each stage's time is its own). REQUIRES: the
// timers of a thread end in the reverse order of their making.
class StageTimer {
 public:
  explicit StageTimer(Stage stage);
  ~StageTimer() { Stop(); }
  StageTimer(const StageTimer&) = delete;
  StageTimer& operator=(const StageTimer&) = delete;
  // Ends the timing early; later calls do nothing.
  void Stop();

 private:
  Stage stage_;
  bool on_;
  StageTimer* outer_ = nullptr;
  std::chrono::nanoseconds inner_{0};
  std::chrono::steady_clock::time_point start_;
};

}  // namespace zond
