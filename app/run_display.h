// How the main window shows an unpack run of many entries without spending the run's time on
// showing it. Outside a run every text is set at once. During a run the caption and status
// panel 1 are set when they last changed, at most 50 ms late; the rows go into the list at
// once but the control hears of them (and paints them) only in the pauses; and the run's
// pause for pending messages comes after its first entry and then whenever kAnswerEvery has
// passed since the last one. Before a box and at the end of the run everything shows as it
// stands, so what a person sees between entries and at the end is what showing every change
// at once would show.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/ui/form.h"
#include "app/ui/list_view.h"
#include "app/ui/status_bar.h"

namespace zond {

class RunDisplay {
 public:
  using Clock = std::chrono::steady_clock;
  // The run offers a pause after every entry and every 10 ms inside one
  // (platform/work_pauses.h). The window answers in every pause at least kAnswerEvery apart
  // (taking no message costs next to nothing), and shows what changed at most every
  // kShowEvery (each showing costs a few milliseconds): so it answers within about 20 ms and
  // shows what changed within about 35 ms, inside 50 ms also when other work on the machine
  // delays it a little.
  static constexpr std::chrono::milliseconds kAnswerEvery{10};
  static constexpr std::chrono::milliseconds kShowEvery{25};

  RunDisplay(ui::Form& form, ui::StatusBar& bar, int panel, ui::ListView& list)
      : form_(form), bar_(bar), panel_(panel), list_(list) {}

  // One run: from Begin to the end of the object, texts wait and the list paints in pauses.
  class Session {
   public:
    explicit Session(RunDisplay& display) : display_(display) { display_.Begin(); }
    ~Session() { display_.End(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

   private:
    RunDisplay& display_;
  };

  void SetCaption(const std::string& text);
  void SetStatus(const std::string& text);
  // True when the run should pause for messages now; the texts and rows are then shown, and
  // rows added until Resume show at once.
  bool PauseDue();
  void Resume();
  // Shows every waiting text and the rows (before a box); until Resume rows show at once.
  void ShowAll();

 private:
  void Begin();
  void End();
  // In a pause the rows wait on while telling the list of them would change no pixel.
  void Show(bool rows_only_if_seen);

  ui::Form& form_;
  ui::StatusBar& bar_;
  const int panel_;
  ui::ListView& list_;
  bool in_run_ = false;
  bool paused_once_ = false;
  Clock::time_point last_pause_{};
  Clock::time_point last_show_{};
  std::optional<std::string> caption_, status_;  // waiting to be shown
};

}  // namespace zond
