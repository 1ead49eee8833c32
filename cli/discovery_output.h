// What `names harvest` and `names guess` share: the refusal of an output that is one of the
// inputs (it would be replaced before, or instead of, being read), the word lists, the FOUND
// and --doubtful files, the progress line on a terminal and the figures of the summary.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include "archive/names/name_harvest.h"
#include "cli/zond_cli.h"

namespace zond::cli {

// Fails with a message naming both when `output` is the same file as one of `inputs` (the
// same path, or another path to the same file).
void RefuseOutputAmongInputs(const std::string& option, const std::string& output,
                             const std::vector<std::pair<std::string, std::string>>& inputs);

// The words of word lists: every non-empty line of each file, once each, in order.
std::vector<std::string> ReadWords(const std::vector<std::string>& paths);

// One name a line, for `names merge`; written atomically.
void WriteFound(const std::string& path, const std::vector<std::string>& names);
// NAME<TAB>HEX8<TAB>CHANCE<TAB>FAMILY a line, the surest first: CHANCE is the share of its
// family's names that are likely wrong.
void WriteDoubtful(const std::string& path, const std::vector<DoubtfulName>& doubtful);

// "0.00", "3.52", "150": hundredths for small figures, whole numbers for large ones.
std::string Estimate(double e);
// "3,010,936,384".
std::string Grouped(uint64_t n);

// A line redrawn in place on standard error while work runs, from `text` at once and every
// 200 ms; blanked when destroyed. Draws nothing when `draw` is false.
class ProgressLine {
 public:
  ProgressLine(const ZondConsole& console, bool draw, std::function<std::string(double seconds)> text);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  void Draw(double seconds);
  const ZondConsole& console_;
  std::function<std::string(double)> text_;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  size_t drawn_ = 0;
  std::thread thread_;
};

}  // namespace zond::cli
