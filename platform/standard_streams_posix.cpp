// The standard streams on POSIX systems: isatty, the width by TIOCGWINSZ read again after a
// SIGWINCH, write(2) on descriptors 1 and 2; bytes are bytes, so there is no mode to set and
// nothing to convert.
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/files.h"

namespace zond::platform {
namespace {

// Counted up by SIGWINCH; a TerminalWidth reads again when it has not seen the latest count.
std::atomic<unsigned> g_window_changes{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "changed in a signal handler");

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

}  // namespace

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one: the lower ones are open (or opened just now).
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

TerminalWidth::TerminalWidth(std::FILE* stream) : stream_(stream) {
  WatchWindowChanges();
  seen_changes_ = g_window_changes.load();
  columns_ = Read();
}

int TerminalWidth::Columns() {
  const unsigned changes = g_window_changes.load();
  if (changes != seen_changes_) {
    seen_changes_ = changes;
    columns_ = Read();
  }
  return columns_;
}

int TerminalWidth::Read() const {
  struct winsize size = {};
  if (ioctl(fileno(stream_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kUnknownColumns;
}

bool HasConsoleOfItsOwn() { return false; }

void WaitForKeyPress() {}

void ReadStandardInputAsBytes() {}

bool InputIsTyped() { return false; }

std::string ReadTypedText() { return {}; }

void WriteStandardOutputAsBytes() {}

StandardStreamWriter::StandardStreamWriter(int descriptor) : descriptor_(descriptor) {}

StandardStreamWriter::~StandardStreamWriter() = default;

std::string StandardStreamWriter::Write(const char* data, size_t n) {
  while (n > 0) {
    const ssize_t put = write(descriptor_, data, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return SystemErrorText(put == 0 ? EIO : errno);
    data += put;
    n -= static_cast<size_t>(put);
  }
  return {};
}

}  // namespace zond::platform
