/*
 * Holds back texts and rows during a run and lets them out at paced pauses.
 */
#include "app/run_display.h"

namespace zond {

void RunDisplay::Begin() {
  in_run_ = true;
  paused_once_ = false;
  list_.Hold();
}

void RunDisplay::End() {
  ShowAll();
  in_run_ = false;
}

void RunDisplay::ShowAll() { Show(false); }

void RunDisplay::SetCaption(const std::string& text) {
  if (in_run_) {
    caption_ = text;
  } else {
    form_.SetCaption(text);
  }
}

void RunDisplay::SetStatus(const std::string& text) {
  if (in_run_) {
    status_ = text;
  } else {
    bar_.SetPanelText(panel_, text);
  }
}

bool RunDisplay::PauseDue() {
  const Clock::time_point now = Clock::now();
  if (paused_once_ && now - last_pause_ < kAnswerEvery) return false;
  // With pauses at 0, 10, 20 and 30 ms, only those at 0 and 30 show anything.
  if (!paused_once_ || now - last_show_ >= kShowEvery) {
    Show(true);
    last_show_ = now;
  }
  paused_once_ = true;
  last_pause_ = now;
  return true;
}

void RunDisplay::Resume() {
  if (in_run_) list_.Hold();
  // Counted from the pause's end, so a long pause does not make the next one due at once.
  last_pause_ = Clock::now();
}

void RunDisplay::Show(bool rows_only_if_seen) {
  if (caption_) form_.SetCaption(*caption_);
  if (status_) bar_.SetPanelText(panel_, *status_);
  caption_.reset();
  status_.reset();
  list_.Release(rows_only_if_seen);
}

}  // namespace zond
