// zond.exe as a Windows user meets it, under Wine: in a console (text written whole in UTF-16,
// on standard output and error), into files and devices (UTF-8 bytes; NUL is no terminal),
// double-clicked (a console of its own), and its version resource. The tests named CodePage*
// run again under Windows-1252 and Windows-1251 (app/CMakeLists.txt).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "app/testing/child_process.h"
#include "app/testing/console_screen.h"
#include "archive/testing/archive_builder.h"
#include "namebase/hash_name.h"
#include "namebase/testing/utf16_bytes.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"
#include "platform/wide_text.h"

namespace zond {
namespace {

using testing::ChildProcess;
using testing::ConsoleScreen;
using testing::InheritableHandle;
using testing::StartOptions;

const std::string kOelfass = "textures/\xC3\x96lfass.dds";                                    // Ölfass
const std::string kMoscow = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0/\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt";  // Москва/файл.txt
const std::string kTheme = "\xD0\xBC\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0/\xD1\x82\xD0\xB5\xD0\xBC\xD0\xB0.ogg";  // музыка/тема.ogg

// A folder of its own with copies of zond.exe and DulmLib.dll, as a user unzips them.
class ZondExeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string here = platform::ExecutableFolder();
    for (const char* file : {"DulmLib.dll", "zond.exe"}) {
      ASSERT_TRUE(CopyFileA((here + file).c_str(), (temp / file).c_str(), FALSE)) << file;
    }
  }
  // zond.exe ARGS (UTF-8) started so; its exit code, -1 when it did not end within a minute.
  long Run(const std::string& args, const StartOptions& options) const {
    const ChildProcess zond(testing::Quoted(temp / "zond.exe") + " " + args, options);
    EXPECT_TRUE(zond.ok()) << zond.error();
    return zond.ExitCode(60000);
  }
  // An archive of one stored entry per name.
  std::string Archive(const std::vector<std::string>& names) const {
    testing::ArchiveBuilder builder;
    for (const std::string& name : names) builder.AddStored(HashName(name), "bytes of " + name);
    const std::string path = temp / "data.zond";
    builder.WriteFile(path);
    return path;
  }
  testing::TestFolder temp;
};

// The screen's text with its rows joined: a long line goes on in the next row.
std::string Unwrapped(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
  return text;
}

// "HEX8<TAB>NAME" as the console shows it: the tab moves on to column 16.
std::string ShownHashLine(const std::string& name) { return Hex8(HashName(name)) + "        " + name + "\n"; }

TEST_F(ZondExeTest, CodePageWritesTextWholeToAConsoleOnStandardOutputAndError) {
  const ConsoleScreen screen;
  ASSERT_TRUE(screen.ok());
  const InheritableHandle console_out("CONOUT$"), console_in("CONIN$", true);
  const StartOptions in_console{.in = console_in.get(), .out = console_out.get(), .err = console_out.get()};
  EXPECT_EQ(Run("hash " + kOelfass + " " + kMoscow, in_console), 0);
  EXPECT_EQ(screen.Text(), ShownHashLine(kOelfass) + ShownHashLine(kMoscow));
  const std::string missing = temp / (kMoscow.substr(0, kMoscow.find('/')) + ".zond");
  EXPECT_EQ(Run("list " + testing::Quoted(missing), in_console), 1);
  EXPECT_NE(Unwrapped(screen.Text()).find("zond: Cannot open file \"" + missing + "\""), std::string::npos)
      << screen.Text();
}

// Names typed at the console are read as UTF-16: their hash is that of their UTF-8 bytes, not
// of the console's code page (437, 866). Ctrl+Z at the start of a line ends the input.
TEST_F(ZondExeTest, CodePageHashesNamesTypedAtTheConsole) {
  ConsoleScreen screen;
  ASSERT_TRUE(screen.ok());
  const InheritableHandle console_in("CONIN$", true), out(temp / "out.txt");
  const ChildProcess zond(testing::Quoted(temp / "zond.exe") + " hash",
                          {.in = console_in.get(), .out = out.get(), .err = out.get()});
  ASSERT_TRUE(zond.ok()) << zond.error();
  screen.Type(L"textures/\u00D6lfass.dds\r\u041C\u043E\u0441\u043A\u0432\u0430/\u0444\u0430\u0439\u043B.txt\r\x1A\r");
  EXPECT_EQ(zond.ExitCode(60000), 0);
  EXPECT_EQ(testing::ReadFileBytes(temp / "out.txt"), Hex8(HashName(kOelfass)) + "\t" + kOelfass + "\r\n" +
                                                        Hex8(HashName(kMoscow)) + "\t" + kMoscow + "\r\n");
}

TEST_F(ZondExeTest, CodePageWritesUtf8BytesToFiles) {
  const std::string archive = Archive({kTheme});
  const std::string names = temp.Write("names.list", kTheme + "\r\n");
  {
    const InheritableHandle out(temp / "out.txt"), err(temp / "err.txt");
    EXPECT_EQ(Run("hash " + kMoscow, {.out = out.get(), .err = err.get()}), 0);
    EXPECT_EQ(Run("list " + testing::Quoted(archive) + " --names " + testing::Quoted(names) + " missing.txt",
                  {.out = err.get(), .err = err.get()}),
              1);
  }
  EXPECT_EQ(testing::ReadFileBytes(temp / "out.txt"), Hex8(HashName(kMoscow)) + "\t" + kMoscow + "\r\n");
  EXPECT_NE(testing::ReadFileBytes(temp / "err.txt").find("missing.txt"), std::string::npos);
}

// `> NUL` is a device the C runtime calls a tty, but no terminal: -O writes there; a console
// is still refused.
TEST_F(ZondExeTest, UnpackDashOWritesToNulAndRefusesAConsole) {
  const std::string unpack = "unpack " + testing::Quoted(Archive({"a.txt"})) + " --names " +
                             testing::Quoted(temp.Write("names.list", "a.txt\n")) + " -O";
  {
    const InheritableHandle nul("NUL"), err(temp / "err.txt");
    EXPECT_EQ(Run(unpack, {.out = nul.get(), .err = err.get()}), 0);
  }
  EXPECT_EQ(testing::ReadFileBytes(temp / "err.txt"), "");
  const ConsoleScreen screen;
  const InheritableHandle console_out("CONOUT$");
  EXPECT_EQ(Run(unpack, {.out = console_out.get(), .err = console_out.get()}), 1);
  EXPECT_EQ(screen.Text(), "zond: -O: standard output is a terminal; send it to a file or a pipe\n");
}

// A name base saved as "Unicode": its names are their UTF-8 text.
TEST_F(ZondExeTest, CodePageListsANameBaseSavedAsUtf16) {
  const std::string archive = Archive({kTheme});
  const std::string names = temp.Write(
      "names.list", testing::Utf16Bytes(u"\u043C\u0443\u0437\u044B\u043A\u0430/\u0442\u0435\u043C\u0430.ogg\r\n"));
  {
    const InheritableHandle out(temp / "out.txt");
    EXPECT_EQ(Run("list " + testing::Quoted(archive) + " --names " + testing::Quoted(names), {.out = out.get()}), 0);
  }
  EXPECT_EQ(testing::ReadFileBytes(temp / "out.txt").rfind(kTheme + "\t", 0), 0u)
      << testing::ReadFileBytes(temp / "out.txt");
}

// Double-clicked in Explorer: no arguments and a console of its own (made for it, nothing else
// attached), which would close with the program. The usage stays until a key is pressed.
TEST_F(ZondExeTest, DoubleClickedItShowsItsUsageAndWaitsForAKey) {
  ConsoleScreen screen;
  ASSERT_TRUE(screen.ok());
  const ChildProcess zond(testing::Quoted(temp / "zond.exe"), {.suspended = true});
  ASSERT_TRUE(zond.ok()) << zond.error();
  screen.Leave();
  zond.Resume();
  ASSERT_TRUE(screen.WaitForText("Press any key to close this window.")) << screen.Text();
  const std::string shown = Unwrapped(screen.Text());
  EXPECT_NE(shown.find("Usage: zond"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\"" + temp / "zond.exe\" list ARCHIVE"), std::string::npos) << shown;
  EXPECT_EQ(zond.ExitCode(0), -1) << "it did not wait";
  screen.Type(L" ");
  EXPECT_EQ(zond.ExitCode(30000), 2);
}

// Started from a console it shares (a shell's), without arguments: the usage error at once.
TEST_F(ZondExeTest, WithoutArgumentsInASharedConsoleItEndsAtOnce) {
  const ConsoleScreen screen;
  const InheritableHandle console_out("CONOUT$"), console_in("CONIN$", true);
  EXPECT_EQ(Run("", {.in = console_in.get(), .out = console_out.get(), .err = console_out.get()}), 2);
  EXPECT_EQ(screen.Text().find("Press any key"), std::string::npos) << screen.Text();
}

// What Explorer's Properties show: the version block, with the version `zond --version` prints.
TEST_F(ZondExeTest, CarriesAVersionBlock) {
  const std::wstring exe = platform::Utf8ToWide(temp / "zond.exe");
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version block";
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));
  const auto value = [&](const wchar_t* key) {
    void* text = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
    if (!VerQueryValueW(block.data(), path.c_str(), &text, &length) || length == 0) return std::string();
    return platform::WideToUtf8(static_cast<const wchar_t*>(text));
  };
  EXPECT_EQ(value(L"FileVersion"), ZOND_VERSION);
  EXPECT_EQ(value(L"ProductVersion"), ZOND_VERSION);
  EXPECT_EQ(value(L"OriginalFilename"), "zond.exe");
  EXPECT_EQ(value(L"ProductName"), "Halvorn ZOND Unpacker");
  EXPECT_EQ(value(L"CompanyName"), "Halvorn ZOND Unpacker contributors");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(version, ZOND_VERSION);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

// The commands `zond.exe --help` lists (and `names --help` for its own): each line of its
// "Subcommands:" part that starts with a name.
std::vector<std::string> CommandsOf(const std::string& help, const std::string& indent) {
  std::vector<std::string> commands;
  const size_t start = help.find("Subcommands:");
  std::istringstream lines(help.substr(start == std::string::npos ? help.size() : start));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(indent, 0) != 0 || line.size() <= indent.size() || line[indent.size()] == ' ') continue;
    const std::string word = line.substr(indent.size(), line.find_first_of(" \r", indent.size()) - indent.size());
    if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos) {
      commands.push_back(word);
    }
  }
  return commands;
}

// README.txt, as the zip holds it, shows every command with an example.
TEST_F(ZondExeTest, ReadmeTxtShowsEveryCommand) {
  {
    const InheritableHandle top(temp / "top.txt"), names(temp / "names.txt");
    ASSERT_EQ(Run("--help", {.out = top.get()}), 0);
    ASSERT_EQ(Run("names --help", {.out = names.get()}), 0);
  }
  std::vector<std::string> commands = CommandsOf(testing::ReadFileBytes(temp / "top.txt"), "");
  for (const std::string& sub : CommandsOf(testing::ReadFileBytes(temp / "names.txt"), "  ")) {
    commands.push_back("names " + sub);
  }
  ASSERT_GE(commands.size(), 5u);
  const std::string readme = testing::ReadFileBytes(platform::ExecutableFolder() + "README.txt");
  for (const std::string& command : commands) {
    EXPECT_NE(readme.find("    zond " + command + " "), std::string::npos) << command;
  }
}

}  // namespace
}  // namespace zond
