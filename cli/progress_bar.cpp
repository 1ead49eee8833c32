/*
 * Draws a one-line progress display that rewrites itself in place. Update turns the figures into
 * text with Line, returns to the start of the line and overwrites the earlier text; Finish ends
 * the line, so that later output starts on a fresh one. A process-wide flag tells whether such a
 * line is still open.
 */
#include "cli/progress_bar.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ostream>
#include <vector>

#include "cli/human_size.h"

namespace zond::cli {
namespace {

constexpr int kFullBarWidth = 24;
// Set by Update and cleared by Finish; atomic, so it can be read while another thread draws.
std::atomic<bool> g_line_open{false};
constexpr int kNarrowestBar = 8;  // below this the bar says too little to be worth its room

}  // namespace

ProgressBar::ProgressBar(std::ostream& err, std::string items, std::function<int()> columns)
    : err_(err), items_(std::move(items)), columns_(std::move(columns)),
      start_(std::chrono::steady_clock::now()) {}

std::string ProgressBar::Line(const ProgressFigures& p, const std::string& items, double seconds,
                              int columns) {
  // By bytes when there are any, so one large entry does not look stalled at the end.
  const double fraction =
      p.bytes_total > 0   ? static_cast<double>(std::min(p.bytes_done, p.bytes_total)) / p.bytes_total
      : p.items_total > 0 ? static_cast<double>(std::min(p.items_done, p.items_total)) / p.items_total
                          : 1.0;
  // The average since the bar was created, not the current speed.
  const double rate = seconds > 0 ? p.bytes_done / seconds : 0;
  char percent[8];
  std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
  // The parts after the share, the least needed last.
  const std::vector<std::string> parts = {
      "  " + std::to_string(p.items_done) + "/" + std::to_string(p.items_total) + " " + items,
      "  " + HumanSize(p.bytes_done) + " / " + HumanSize(p.bytes_total),
      "  " + HumanSize(static_cast<uint64_t>(rate)) + "/s"};
  // The last column stays free, as filling it can wrap the line, and '\r' would then return to the
  // wrong row.
  const int room = std::max(columns - 1, 0);
  // Drops parts from the end until a bar of 8 fits. With 50 columns, room is 49: a tail of 48
  // leaves -2, so the rate goes; the remaining 36 leave a bar of 10.
  for (size_t kept = parts.size() + 1; kept-- > 0;) {
    std::string tail = percent;
    for (size_t i = 0; i < kept; ++i) tail += parts[i];
    const int bar = std::min(kFullBarWidth, room - 3 - static_cast<int>(tail.size()));  // "[] "
    if (bar < kNarrowestBar && kept > 0) continue;
    // Under 16 columns even the bare percentage leaves no room for a bar, so it stands alone, cut
    // to fit.
    if (bar < kNarrowestBar) return tail.substr(0, static_cast<size_t>(room));
    const int filled = static_cast<int>(fraction * bar);
    return "[" + std::string(filled, '#') + std::string(bar - filled, '-') + "] " + tail;
  }
  return {};
}

void ProgressBar::Update(const ProgressFigures& figures) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  const int columns = columns_ ? columns_() : 80;
  const std::string line = Line(figures, items_, elapsed.count(), columns);
  // Blanks wipe what a longer earlier line left, but never past the terminal's last column.
  const size_t room = static_cast<size_t>(std::max(columns - 1, 0));
  const size_t blanks = std::min(drawn_length_, room) > line.size()
                            ? std::min(drawn_length_, room) - line.size()
                            : 0;
  err_ << '\r' << line << std::string(blanks, ' ') << std::flush;
  drawn_length_ = line.size();
  drawn_ = true;
  g_line_open = true;
}

void ProgressBar::Update(const UnpackProgress& progress) {
  Update(ProgressFigures{progress.entries_done, progress.entries_total, progress.bytes_done,
                         progress.bytes_total});
}

ProgressBar::~ProgressBar() { Finish(); }

bool ProgressBar::LineOpen() { return g_line_open.load(); }

// A second call does nothing, so the destructor may follow an explicit Finish without adding an
// empty line.
void ProgressBar::Finish() {
  if (drawn_) err_ << '\n' << std::flush;
  if (drawn_) g_line_open = false;
  drawn_ = false;
  drawn_length_ = 0;
}

}  // namespace zond::cli
