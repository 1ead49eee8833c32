#include "cli/progress_bar.h"

#include <cstdio>
#include <ostream>

namespace zond::cli {
namespace {

constexpr int kBarWidth = 24;

}  // namespace

std::string HumanBytes(double bytes) {
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return std::to_string(static_cast<uint64_t>(bytes)) + " B";
  int unit = -1;
  while (bytes >= 1024 && unit < 3) bytes /= 1024, ++unit;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", bytes, kUnits[unit]);
  return text;
}

ProgressBar::ProgressBar(std::ostream& err) : err_(err), start_(std::chrono::steady_clock::now()) {}

std::string ProgressBar::Line(const UnpackProgress& p, double seconds) {
  // Progress by bytes when there are any, so one large entry does not look stalled at the end.
  const double fraction = p.bytes_total > 0 ? static_cast<double>(p.bytes_done) / p.bytes_total
                          : p.entries_total > 0 ? static_cast<double>(p.entries_done) / p.entries_total
                                                : 1.0;
  const int filled = static_cast<int>(fraction * kBarWidth);
  const double rate = seconds > 0 ? p.bytes_done / seconds : 0;
  char percent[8];
  std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
  return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] " + percent +
         "  " + std::to_string(p.entries_done) + "/" + std::to_string(p.entries_total) +
         " entries  " + HumanBytes(static_cast<double>(p.bytes_done)) + " / " +
         HumanBytes(static_cast<double>(p.bytes_total)) + "  " + HumanBytes(rate) + "/s";
}

void ProgressBar::Update(const UnpackProgress& progress) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  // Blanks after the line wipe what a longer earlier line left.
  err_ << '\r' << Line(progress, elapsed.count()) << "   " << std::flush;
  drawn_ = true;
}

void ProgressBar::Finish() {
  if (drawn_) err_ << '\n' << std::flush;
}

}  // namespace zond::cli
