// The unpack progress bar on a terminal's error stream: one line redrawn in place with the
// entries and bytes done, the rate, and a bar; Finish() ends the line.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "archive/unpack_progress.h"

namespace zond::cli {

// "12.3 MiB" style: bytes in B, KiB, MiB or GiB with one decimal above bytes.
std::string HumanBytes(double bytes);

class ProgressBar {
 public:
  explicit ProgressBar(std::ostream& err);
  void Update(const UnpackProgress& progress);
  void Finish();

  // The line for a state after `seconds` (no carriage return).
  static std::string Line(const UnpackProgress& progress, double seconds);

 private:
  std::ostream& err_;
  std::chrono::steady_clock::time_point start_;
  bool drawn_ = false;
};

}  // namespace zond::cli
