// Text at the system's edges. Inside the program paths and texts are 8-bit strings: on Windows
// UTF-8 (turned into UTF-16 for the system's wide functions), elsewhere bytes as the system
// takes them. Names from the name base are bytes in whatever encoding the file was written;
// the hash is always over those bytes, and only the text made from them for a path or a row
// goes through the functions here.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zond::platform {

// True when the bytes are well-formed UTF-8 (shortest forms, no surrogates, at most U+10FFFF).
bool IsUtf8(std::string_view text);
// True when a byte is 0x80 or above.
bool HasNonAscii(std::string_view text);
// Every NUL byte replaced by U+FFFD.
std::string WithoutNul(std::string text);

// A resolved name as the text of a path and of its row. On Windows a name that is valid UTF-8
// and holds non-ASCII bytes is taken as UTF-8, any other name through the system's code page
// (as the ANSI functions took it); elsewhere the bytes stay as they are.
std::string NameAsPathText(const std::string& name);

// The command line's arguments as the program's own text: on Windows from the UTF-16 command
// line, so a path the system's code page cannot hold arrives whole; elsewhere argv as it is.
std::vector<std::string> CommandLineArguments(int argc, const char* const* argv);

// Decodes text from a named encoding ("cp1251", "windows-1252", "koi8-r", "utf-8", ...) to
// UTF-8. Bytes that are not valid in the encoding become U+FFFD, and so does a decoded U+0000
// (it would cut a path short of the name it shows). Made once per command.
class TextDecoder {
 public:
  // Fails with "Unknown name encoding "%s"" when the system has no such encoding.
  explicit TextDecoder(const std::string& encoding);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;
  // Safe to call from several threads at once.
  std::string ToUtf8(std::string_view text) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Encodes UTF-8 text in a named encoding (the names TextDecoder takes): the bytes that a name
// base written in that encoding holds for the text, whose hash `zond hash --name-encoding` and
// the window's hash tester show. Made once per command.
class TextEncoder {
 public:
  // Fails with "Unknown name encoding "%s"" when the system has no such encoding.
  explicit TextEncoder(const std::string& encoding);
  ~TextEncoder();
  TextEncoder(const TextEncoder&) = delete;
  TextEncoder& operator=(const TextEncoder&) = delete;
  // Nothing when the text is not UTF-8 or holds a character the encoding cannot write (no
  // best-fit stand-in is taken for it).
  std::optional<std::string> FromUtf8(std::string_view text) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zond::platform
