// An UnpackView for tests: records every call of a run in order (`events`, one line a call) and
// keeps what a window would show (caption, status, rows, boxes), and lets a test act between
// two entries (the run's ProcessMessages pause) the way a user's nested command would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archive/unpack/window_unpack.h"

namespace zond::testing {

class RecordingView : public UnpackView {
 public:
  struct Box {
    std::string text;
    std::string title;
    BoxIcon icon;
  };

  void ClearRows() override {
    events.push_back("ClearRows");
    rows.clear();
  }
  void SetCaption(const std::string& text) override {
    events.push_back("Caption " + text);
    caption = text;
  }
  void SetStatus(const std::string& text) override {
    events.push_back("Status " + text);
    status = text;
  }
  void AppendRow(const EntryRow& row) override {
    events.push_back("Row " + row.name + "|" + row.offset + "|" + row.zsize + "|" + row.size);
    rows.push_back(row);
  }
  void ShowMessage(const std::string& text, const std::string& title, BoxIcon icon) override {
    events.push_back("Box " + text + "|" + title +
                     (icon == BoxIcon::kError ? "|error" : "|information"));
    boxes.push_back({text, title, icon});
  }
  void ProcessMessages() override {
    events.push_back("Process");
    ++pauses;
    if (on_pause) on_pause(pauses);
  }

  // True when a box reporting success was shown.
  bool ShowedSuccess() const {
    for (const Box& box : boxes) {
      if (box.text == kSuccessText) return true;
    }
    return false;
  }

  std::vector<std::string> events;
  std::string caption;
  std::string status;
  std::vector<EntryRow> rows;
  std::vector<Box> boxes;
  int pauses = 0;
  // Called with the number of the pause (1 after the first entry).
  std::function<void(int)> on_pause;
};

}  // namespace zond::testing
