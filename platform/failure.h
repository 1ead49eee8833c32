// Failures of the tool: exceptions that carry the system's own message text. Nothing in the
// core catches them; the caller that started a command reports the message (GUI error box,
// the command line's "zond: MESSAGE").
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace zond {

// what() is the text the window shows, exactly. A failure may also carry what the command
// line adds to it: the path it concerns and the system's reason ("zond: PATH: TEXT (REASON)").
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  Failure(const std::string& text, std::string path, std::string reason)
      : std::runtime_error(text), path_(std::move(path)), reason_(std::move(reason)) {}
  const std::string& path() const { return path_; }      // may be empty
  const std::string& reason() const { return reason_; }  // may be empty

 private:
  std::string path_;
  std::string reason_;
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
// "Unknown name encoding "%s"" for an encoding the system does not have.
std::string UnknownEncodingMessage(const std::string& encoding);

// The message a caught failure carries: "Out of memory" for std::bad_alloc, what() of every
// other std::exception, "Unknown error" for anything else. The window shows only this.
std::string FailureText(std::exception_ptr failure);
// What the command line adds where a Failure carries it: "TEXT (REASON)" (under an entry's
// name), and "PATH: TEXT (REASON)"; any other failure's FailureText.
std::string FailureTextWithReason(std::exception_ptr failure);
std::string DetailedFailureText(std::exception_ptr failure);

// The system's error text with trailing blanks, control characters and full stops removed.
std::string CleanSystemText(std::string text);

}  // namespace zond
