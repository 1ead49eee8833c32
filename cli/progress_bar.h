// A progress bar on a terminal's error stream: one line redrawn in place with the share
// done, the items and bytes done, the rate (sizes as human_size.h writes them), and a bar.
// The line always fits the terminal's width as it is now (it is asked at every redraw),
// dropping the rate, then the bytes, then the count, and narrowing the bar, so it never wraps
// into a new line. Finish() ends the line.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "archive/unpack/unpack_progress.h"

namespace zond::cli {

struct ProgressFigures {
  uint64_t items_done = 0;
  uint64_t items_total = 0;
  uint64_t bytes_done = 0;  // the share done is by bytes when there are any
  uint64_t bytes_total = 0;
};

class ProgressBar {
 public:
  // `items` names what is counted ("entries", "files"); `columns` gives the terminal's width
  // now (empty: 80).
  ProgressBar(std::ostream& err, std::string items, std::function<int()> columns = {});
  ~ProgressBar();  // Finish(): a failure reported after the bar starts a line of its own
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  void Update(const ProgressFigures& figures);
  void Update(const UnpackProgress& progress);
  // Ends the bar's line, once.
  void Finish();
  // Whether a bar's line is drawn and not ended now (an interrupt's message then starts a
  // line of its own). Safe from any thread.
  static bool LineOpen();

  // The line for a state after `seconds`, at most columns - 1 characters (the last column
  // is left free: some terminals wrap on writing it).
  static std::string Line(const ProgressFigures& figures, const std::string& items,
                          double seconds, int columns);

 private:
  std::ostream& err_;
  std::string items_;
  std::function<int()> columns_;
  std::chrono::steady_clock::time_point start_;
  size_t drawn_length_ = 0;
  bool drawn_ = false;
};

}  // namespace zond::cli
