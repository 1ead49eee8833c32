// Failures of the tool: exceptions that carry the system's own message text. Nothing in the
// core catches them; the caller that started a command reports the message (GUI error box,
// the command line's "zond: MESSAGE").
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace zond {

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char kStreamReadError[] = "Stream read error";
inline constexpr const char kStreamWriteError[] = "Stream write error";
inline constexpr const char kOutOfMemory[] = "Out of memory";
inline constexpr const char kOutOfMemoryExpanding[] = "Out of memory while expanding memory stream";

// "Cannot open file "%s". %s" with the absolute path and the cleaned system text.
std::string CannotOpenFileMessage(const std::string& absolute_path, const std::string& system_text);
// "Cannot create file "%s". %s" with the absolute path and the cleaned system text.
std::string CannotCreateFileMessage(const std::string& absolute_path, const std::string& system_text);
// "Unsafe file name "%s"" with the entry's resolved name.
std::string UnsafeFileNameMessage(const std::string& resolved_name);

// The message a caught failure carries: "Out of memory" for std::bad_alloc, what() of every
// other std::exception, "Unknown error" for anything else.
std::string FailureText(std::exception_ptr failure);

// The system's error text with trailing blanks, control characters and full stops removed.
std::string CleanSystemText(std::string text);

}  // namespace zond
