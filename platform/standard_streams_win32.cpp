// The standard streams on Windows: the C runtime's descriptors (_isatty, _setmode, _write), the
// width from the console's screen buffer, read at every call (no signal says it changed).
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/failure.h"

namespace zond::platform {

void OpenClosedStandardStreams() {
  static const DWORD kStdHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) >= 0) continue;
    const int null = _open("NUL", _O_RDWR | _O_BINARY);
    if (null < 0) continue;
    if (null != fd) {
      _dup2(null, fd);
      _close(null);
    }
    const HANDLE handle = GetStdHandle(kStdHandles[fd]);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
      SetStdHandle(kStdHandles[fd], reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
  }
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

TerminalWidth::TerminalWidth(std::FILE* stream) : stream_(stream) { columns_ = Read(); }

int TerminalWidth::Columns() {
  columns_ = Read();
  return columns_;
}

int TerminalWidth::Read() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_)));
  if (GetConsoleScreenBufferInfo(handle, &info)) return info.srWindow.Right - info.srWindow.Left + 1;
  return kUnknownColumns;
}

void ReadStandardInputAsBytes() {
  // The C runtime's text mode would turn CR LF into LF and end the input at a Ctrl-Z byte.
  _setmode(_fileno(stdin), _O_BINARY);
}

void WriteStandardOutputAsBytes() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

std::string WriteToStandardOutput(const char* data, size_t n) {
  while (n > 0) {
    const int put = _write(1, data, static_cast<unsigned>(n > (1u << 30) ? 1u << 30 : n));
    // errno's text from the C runtime: SystemErrorText reads Windows' own codes.
    if (put <= 0) return CleanSystemText(std::strerror(put == 0 ? EIO : errno));
    data += put;
    n -= static_cast<size_t>(put);
  }
  return {};
}

}  // namespace zond::platform
