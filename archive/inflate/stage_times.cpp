/*
 * Adds up the time and the number of runs of each stage in counters that all threads share. A
 * timer made while timing is on joins its thread's chain of running timers; Stop takes it off and
 * books its time. Start zeroes the counters before it turns timing on, and Finish turns it off and
 * returns the totals as text.
 */
#include "archive/inflate/stage_times.h"

#include <array>
#include <cstdio>

namespace zond {
namespace {

struct Counter {
  std::atomic<int64_t> nanoseconds{0};
  std::atomic<uint64_t> count{0};
};

std::array<Counter, static_cast<size_t>(Stage::kCount)>& Counters() {
  static std::array<Counter, static_cast<size_t>(Stage::kCount)> counters;
  return counters;
}

constexpr const char* kNames[] = {
    "open archive, table", "name base", "naming", "run (wall)", "thread start", "read",
    "inflate", "hand over", "wait for a piece", "folders", "create", "write", "copy stored",
    "finish, place", "writer idle", "worker idle at the end", "after the run"};
// Only the number is checked: the names must also keep the order of Stage, whose values index
// them.
static_assert(std::size(kNames) == static_cast<size_t>(Stage::kCount));

thread_local StageTimer* innermost = nullptr;

}  // namespace

StageTimer::StageTimer(Stage stage) : stage_(stage), on_(StageTimes::Enabled()) {
  if (!on_) return;
  outer_ = innermost;
  innermost = this;
  start_ = std::chrono::steady_clock::now();
}

void StageTimer::Stop() {
  if (!on_) return;
  on_ = false;
  const auto taken = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now() - start_);
  // Nested time counts for the inner stage alone: 10 ms around an inner timer of 4 ms books 6. The
  // outer timer is told the inner one's whole time, so deeper timers are taken off just once.
  StageTimes::Add(stage_, taken - inner_);
  if (outer_) outer_->inner_ += taken;
  // Holds only if a thread's timers stop in the reverse order of their start.
  innermost = outer_;
}

std::atomic<bool> StageTimes::enabled_{false};

void StageTimes::Add(Stage stage, std::chrono::nanoseconds time, uint64_t count) {
  Counter& c = Counters()[static_cast<size_t>(stage)];
  c.nanoseconds.fetch_add(time.count(), std::memory_order_relaxed);
  c.count.fetch_add(count, std::memory_order_relaxed);
}

void StageTimes::Start() {
  for (Counter& c : Counters()) c.nanoseconds = 0, c.count = 0;
  enabled_.store(true, std::memory_order_relaxed);
}

std::string StageTimes::Finish() {
  enabled_.store(false, std::memory_order_relaxed);
  std::string text;
  for (size_t s = 0; s < static_cast<size_t>(Stage::kCount); ++s) {
    const Counter& c = Counters()[s];
    char line[128];
    std::snprintf(line, sizeof line, "%-24s %9.4f s %9llu\n", kNames[s],
                  static_cast<double>(c.nanoseconds.load()) / 1e9,
                  static_cast<unsigned long long>(c.count.load()));
    text += line;
  }
  return text;
}

}  // namespace zond
