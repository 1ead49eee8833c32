#include "cli/terminal.h"

#include <atomic>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#define ZOND_ISATTY _isatty
#define ZOND_FILENO _fileno
#else
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#define ZOND_ISATTY isatty
#define ZOND_FILENO fileno
#endif

namespace zond::cli {
namespace {

// Counted up by SIGWINCH; a TerminalWidth reads again when it has not seen the latest count.
std::atomic<unsigned> g_window_changes{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "changed in a signal handler");

#if !defined(_WIN32)
extern "C" void OnWindowChange(int) { g_window_changes.fetch_add(1); }

void WatchWindowChanges() {
  static const bool installed = [] {
    struct sigaction action = {};
    action.sa_handler = OnWindowChange;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a resize must not fail a read or write in progress
    return sigaction(SIGWINCH, &action, nullptr) == 0;
  }();
  (void)installed;
}
#endif

}  // namespace

bool IsTerminal(std::FILE* stream) { return ZOND_ISATTY(ZOND_FILENO(stream)) != 0; }

TerminalWidth::TerminalWidth(std::FILE* stream) : stream_(stream) {
#if !defined(_WIN32)
  WatchWindowChanges();
#endif
  seen_changes_ = g_window_changes.load();
  columns_ = Read();
}

int TerminalWidth::Columns() {
#if defined(_WIN32)
  columns_ = Read();
#else
  const unsigned changes = g_window_changes.load();
  if (changes != seen_changes_) {
    seen_changes_ = changes;
    columns_ = Read();
  }
#endif
  return columns_;
}

int TerminalWidth::Read() const {
#if defined(_WIN32)
  CONSOLE_SCREEN_BUFFER_INFO info;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(ZOND_FILENO(stream_)));
  if (GetConsoleScreenBufferInfo(handle, &info)) return info.srWindow.Right - info.srWindow.Left + 1;
#else
  struct winsize size = {};
  if (ioctl(ZOND_FILENO(stream_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
  return kUnknownColumns;
}

void ReadStandardInputAsBytes() {
#if defined(_WIN32)
  // The C runtime's text mode would turn CR LF into LF and end the input at a Ctrl-Z byte.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
}

void WriteStandardOutputAsBytes() {
#if defined(_WIN32)
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace zond::cli
