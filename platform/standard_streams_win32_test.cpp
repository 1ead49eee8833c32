// A console on Windows gets UTF-16: each line that is UTF-8 as UTF-8, any other through the
// code page, and a character cut between two writes whole once its rest comes.
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wide_text.h"

namespace zond::platform {
namespace {

// A console of its own for the test, with a descriptor on its screen; the first rows read back.
class TestConsole {
 public:
  TestConsole() {
    FreeConsole();
    AllocConsole();
    screen_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
    descriptor_ = _open_osfhandle(reinterpret_cast<intptr_t>(screen_), _O_WRONLY);
  }
  ~TestConsole() {
    if (descriptor_ >= 0) _close(descriptor_);  // closes screen_ too
    FreeConsole();
  }
  int descriptor() const { return descriptor_; }
  std::string Row(SHORT y) const {
    std::vector<wchar_t> row(80);
    DWORD got = 0;
    ReadConsoleOutputCharacterW(screen_, row.data(), 80, COORD{0, y}, &got);
    std::wstring text(row.data(), got);
    text.erase(text.find_last_not_of(L' ') + 1);
    return WideToUtf8(text);
  }

 private:
  HANDLE screen_ = INVALID_HANDLE_VALUE;
  int descriptor_ = -1;
};

TEST(StandardStreamWriter, AConsoleGetsEachLineWholeWhereverTheWritesCutIt) {
  const TestConsole console;
  ASSERT_GE(console.descriptor(), 0);
  const std::string moscow = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";  // Москва
  const std::string ansi = "caf\xE9";  // not UTF-8: through the code page
  const std::string all = moscow + "/\xF0\x9F\x98\x80.txt\n" + ansi + "\n";
  {
    StandardStreamWriter writer(console.descriptor());
    for (size_t at = 0; at < all.size(); ++at) EXPECT_EQ(writer.Write(all.data() + at, 1), "");
  }
  EXPECT_EQ(console.Row(0), moscow + "/\xF0\x9F\x98\x80.txt");
  EXPECT_EQ(console.Row(1), WideToUtf8(Utf8ToWide(ansi)));  // as the code page reads it
  EXPECT_EQ(console.Row(2), "");
}

}  // namespace
}  // namespace zond::platform
