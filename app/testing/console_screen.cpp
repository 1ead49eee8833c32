/*
 * Replaces this process's console with a new one and reaches it through two handles of its own.
 * The standard handles are saved before the old console is let go and put back last, after the new
 * one is gone. If no console can be made, both handles stay invalid and ok() is false.
 */
#include "app/testing/console_screen.h"

#include <vector>

#include "platform/wide_text.h"

namespace zond::testing {
namespace {

constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

ConsoleScreen::ConsoleScreen() {
  for (int i = 0; i < 3; ++i) saved_[i] = GetStdHandle(kStandardHandles[i]);
  // A process can have only one console, so AllocConsole would fail while the old one is attached.
  FreeConsole();
  if (!AllocConsole()) return;
  screen_ = OpenConsole(L"CONOUT$");
  input_ = OpenConsole(L"CONIN$");
  // As tall as a new console of Windows 10 (9,001 lines), so that long text such as the whole
  // usage stays readable from its first line; Wine's is shorter.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(screen_, &info) && info.dwSize.Y < 9001)
    SetConsoleScreenBufferSize(screen_, COORD{info.dwSize.X, 9001});
}

ConsoleScreen::~ConsoleScreen() {
  if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
  if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
  FreeConsole();
  for (int i = 0; i < 3; ++i) SetStdHandle(kStandardHandles[i], saved_[i]);
}

void ConsoleScreen::Leave() { FreeConsole(); }

std::string ConsoleScreen::Text() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen_, &info)) return {};
  std::string text;
  std::vector<wchar_t> row(static_cast<size_t>(info.dwSize.X));
  // Nothing is written below the cursor's row.
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    DWORD got = 0;
    ReadConsoleOutputCharacterW(screen_, row.data(), info.dwSize.X, COORD{0, y}, &got);
    std::wstring line(row.data(), got);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
    // The length 2 keeps the NUL in the set.
    line.erase(line.find_last_not_of(std::wstring(L" \0", 2)) + 1);
    text += platform::WideToUtf8(line) + '\n';
  }
  while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0) text.pop_back();
  // The loop above stops at a single character, so a blank screen arrives here as one line end.
  return text == "\n" ? std::string() : text;
}

bool ConsoleScreen::WaitForText(const std::string& part, DWORD limit_ms) const {
  for (const DWORD start = GetTickCount();; Sleep(25)) {
    if (Text().find(part) != std::string::npos) return true;
    // The unsigned difference stays right when the tick count wraps. The text is read before the
    // time, so a limit of 0 still looks once.
    if (GetTickCount() - start >= limit_ms) return false;
  }
}

void ConsoleScreen::Type(const std::wstring& keys) const {
  std::vector<INPUT_RECORD> events;
  for (const wchar_t key : keys) {
    INPUT_RECORD event{};
    event.EventType = KEY_EVENT;
    event.Event.KeyEvent.wRepeatCount = 1;
    event.Event.KeyEvent.uChar.UnicodeChar = key;
    // Only Enter gets a key code; the others are carried by their character alone.
    event.Event.KeyEvent.wVirtualKeyCode = key == L'\r' ? VK_RETURN : 0;
    event.Event.KeyEvent.bKeyDown = TRUE;
    events.push_back(event);
    event.Event.KeyEvent.bKeyDown = FALSE;
    events.push_back(event);
  }
  DWORD written = 0;
  WriteConsoleInputW(input_, events.data(), static_cast<DWORD>(events.size()), &written);
}

}  // namespace zond::testing
