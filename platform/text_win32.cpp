// Text on Windows: the program's text is UTF-8 and meets the system as UTF-16; names that are
// not UTF-8 go through the system's code page; --name-encoding names a code page.
#include "platform/text.h"

#include <windows.h>
#include <shellapi.h>

#include <cctype>
#include <cstdlib>

#include "platform/failure.h"
#include "platform/wide_text.h"

namespace zond::platform {
namespace {

// The code page of an encoding name: "utf-8", "cp1251", "windows-1251", "ibm866", "1251",
// "latin1", "iso-8859-N", "koi8-r", "koi8-u"; 0 when there is none.
UINT CodePageOf(std::string encoding) {
  for (char& c : encoding) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const struct {
    const char* name;
    UINT code_page;
  } kNamed[] = {{"utf-8", CP_UTF8}, {"utf8", CP_UTF8}, {"latin1", 28591}, {"koi8-r", 20866},
                {"koi8-u", 21866}, {"shift_jis", 932}, {"sjis", 932}, {"gbk", 936}, {"big5", 950}};
  for (const auto& n : kNamed) {
    if (encoding == n.name) return n.code_page;
  }
  std::string digits = encoding;
  for (const char* prefix : {"windows-", "cp", "ibm"}) {
    if (encoding.rfind(prefix, 0) == 0) digits = encoding.substr(std::char_traits<char>::length(prefix));
  }
  if (encoding.rfind("iso-8859-", 0) == 0) {
    digits = encoding.substr(9);
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return 28590 + static_cast<UINT>(std::atoi(digits.c_str()));
  }
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return static_cast<UINT>(std::atoi(digits.c_str()));
}

}  // namespace

std::string NameAsPathText(const std::string& name) {
  if (!HasNonAscii(name) || IsUtf8(name)) return name;
  return WideToUtf8(CodePageToWide(name, CP_ACP));
}

std::vector<std::string> CommandLineArguments(int argc, const char* const* argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(WideToUtf8(wide[i]));
  LocalFree(wide);
  return args;
}

struct TextDecoder::State {
  UINT code_page;
};

TextDecoder::TextDecoder(const std::string& encoding) : state_(new State{CodePageOf(encoding)}) {
  if (state_->code_page == 0 || !IsValidCodePage(state_->code_page)) {
    throw Failure(UnknownEncodingMessage(encoding));
  }
}

TextDecoder::~TextDecoder() = default;

std::string TextDecoder::ToUtf8(std::string_view text) const {
  return WithoutNul(WideToUtf8(CodePageToWide(text, state_->code_page)));
}

struct TextEncoder::State {
  UINT code_page;
};

TextEncoder::TextEncoder(const std::string& encoding) : state_(new State{CodePageOf(encoding)}) {
  if (state_->code_page == 0 || !IsValidCodePage(state_->code_page)) {
    throw Failure(UnknownEncodingMessage(encoding));
  }
}

TextEncoder::~TextEncoder() = default;

std::optional<std::string> TextEncoder::FromUtf8(std::string_view text) const {
  if (!IsUtf8(text)) return std::nullopt;
  const std::wstring wide = CodePageToWide(text, CP_UTF8);
  if (wide.empty()) return std::string();
  const UINT code_page = state_->code_page;
  const int n = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n, nullptr, nullptr);
  // Back again, whatever stand-in (a '?', a best fit) the code page took for a character it
  // has not: only a text that comes back whole fits.
  if (CodePageToWide(bytes, code_page) != wide) return std::nullopt;
  return bytes;
}

}  // namespace zond::platform
