// The standard streams on Windows: the C runtime's descriptors (_setmode, _write), a console
// told by GetConsoleMode (the C runtime's _isatty says yes to NUL and every other character
// device) and written through WriteConsoleW, the width from the console's screen buffer, read
// at every call (no signal says it changed).
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/wide_text.h"

namespace zond::platform {
namespace {

HANDLE HandleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

bool IsConsole(int descriptor) {
  DWORD mode = 0;
  return GetConsoleMode(HandleOf(descriptor), &mode) != 0;
}

// Where the bytes of a character that the end cuts begin (text.size() when none is cut).
size_t CutCharacterStart(std::string_view text) {
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? text.size() - back : text.size();
  }
  return text.size();
}

// Each line by the rule of names: UTF-8 as UTF-8, anything else through the code page.
std::wstring ConsoleText(std::string_view text) {
  std::wstring wide;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    const size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
    wide += Utf8ToWide(text.substr(0, end));
    text.remove_prefix(end);
  }
  return wide;
}

// Empty, or the system's reason.
std::string WriteToConsole(int descriptor, std::wstring_view text) {
  constexpr size_t kMostAtOnce = 8192;  // large writes fail on older consoles
  while (!text.empty()) {
    size_t n = std::min(text.size(), kMostAtOnce);
    if (n < text.size() && IS_HIGH_SURROGATE(text[n - 1])) --n;  // keep a pair together
    DWORD put = 0;
    if (!WriteConsoleW(HandleOf(descriptor), text.data(), static_cast<DWORD>(n), &put, nullptr) || put == 0) {
      return LastSystemErrorText();
    }
    text.remove_prefix(put);
  }
  return {};
}

}  // namespace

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

bool IsTerminal(std::FILE* stream) { return IsConsole(_fileno(stream)); }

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

bool HasConsoleOfItsOwn() {
  DWORD processes[2];
  return IsConsole(0) && IsConsole(1) && GetConsoleProcessList(processes, 2) == 1;
}

void WaitForKeyPress() {
  const HANDLE input = HandleOf(0);
  FlushConsoleInputBuffer(input);  // only a key pressed from now on
  for (;;) {
    INPUT_RECORD event{};
    DWORD got = 0;
    if (!ReadConsoleInputW(input, &event, 1, &got) || got == 0) return;
    if (event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown) return;
  }
}

bool InputIsTyped() { return IsConsole(0); }

std::string ReadTypedText() {
  wchar_t typed[4096];
  DWORD got = 0;
  // One place kept for the second half of a pair that the end cuts.
  if (!ReadConsoleW(HandleOf(0), typed, static_cast<DWORD>(std::size(typed) - 1), &got, nullptr) || got == 0) return {};
  if (typed[0] == L'\x1A') return {};  // Ctrl+Z
  // A pair cut at the end of the buffer: its second half comes first in the next piece.
  if (IS_HIGH_SURROGATE(typed[got - 1]) && got > 1) {
    wchar_t low = 0;
    DWORD more = 0;
    if (ReadConsoleW(HandleOf(0), &low, 1, &more, nullptr) && more == 1) typed[got++] = low;
  }
  return WideToUtf8(std::wstring_view(typed, got));
}

void ReadStandardInputAsBytes() {
  // The C runtime's text mode would turn CR LF into LF and end the input at a Ctrl-Z byte.
  _setmode(_fileno(stdin), _O_BINARY);
}

void WriteStandardOutputAsBytes() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

StandardStreamWriter::StandardStreamWriter(int descriptor)
    : descriptor_(descriptor), console_(IsConsole(descriptor)) {}

StandardStreamWriter::~StandardStreamWriter() {
  if (!waiting_.empty()) WriteToConsole(descriptor_, ConsoleText(waiting_));
}

std::string StandardStreamWriter::Write(const char* data, size_t n) {
  if (console_) {
    waiting_.append(data, n);
    const size_t cut = CutCharacterStart(waiting_);
    const std::string failure = WriteToConsole(descriptor_, ConsoleText(std::string_view(waiting_).substr(0, cut)));
    waiting_.erase(0, cut);
    return failure;
  }
  while (n > 0) {
    const int put = _write(descriptor_, data, static_cast<unsigned>(n > (1u << 30) ? 1u << 30 : n));
    // errno's text from the C runtime: SystemErrorText reads Windows' own codes.
    if (put <= 0) return CleanSystemText(std::strerror(put == 0 ? EIO : errno));
    data += put;
    n -= static_cast<size_t>(put);
  }
  return {};
}

}  // namespace zond::platform
