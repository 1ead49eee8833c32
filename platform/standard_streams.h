// The standard streams: each of them open at start, whether one is a terminal (the progress
// bars are drawn only then, and `unpack -O` writes no bytes there), how wide it is, so that a
// bar's line never wraps, standard input and output carrying bytes, and writing to standard
// output and error past C's streams, with the system's reason when it fails. On Windows a terminal is a console (not the
// NUL device, which the C runtime also calls a tty), and a console is written in UTF-16.
// standard_streams_posix.cpp and standard_streams_win32.cpp.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace zond::platform {

// Opens the null device (/dev/null, NUL) on each of the standard descriptors 0, 1 and 2 that
// is closed: a program started with one of them closed (`2>&-`) would otherwise give that
// number to the first file it opens, and its messages would land inside that file (an archive
// being written, say). REQUIRES: called first in main, before anything else is opened.
void OpenClosedStandardStreams();

bool IsTerminal(std::FILE* stream);

// The width of the terminal behind a stream, read again only after the terminal says it
// changed (SIGWINCH; Windows has no such signal, so there it is read at every call).
class TerminalWidth {
 public:
  explicit TerminalWidth(std::FILE* stream);
  // Columns, or kUnknownColumns when the stream is no terminal or says no width.
  int Columns();

  static constexpr int kUnknownColumns = 80;

 private:
  int Read() const;
  std::FILE* stream_;
  unsigned seen_changes_ = 0;
  int columns_ = kUnknownColumns;
};

// Standard input carries bytes (name bases, names to hash): no text-mode translation on
// Windows; nothing to do elsewhere.
void ReadStandardInputAsBytes();

// True on Windows when standard input is a console: what is typed there must be read as
// UTF-16 (ReadTypedText), not as bytes of the console's code page. False elsewhere.
bool InputIsTyped();
// The next piece of what is typed at the console, as UTF-8 (a line with its CR LF); empty at
// the end (Ctrl+Z at the start of a line, as the console's own programs take it) or when the
// console cannot be read.
std::string ReadTypedText();

// Standard output carries bytes from here on (`zond unpack -O`): no LF to CR LF on Windows;
// nothing to do elsewhere. The process's own stream, whatever the console's `out` is.
void WriteStandardOutputAsBytes();

// True on Windows when standard input and output are a console that this process alone is
// attached to: one made for it, as when zond.exe is double-clicked (it closes when the process
// ends). False elsewhere, and for a console shared with the shell it was started from.
bool HasConsoleOfItsOwn();
// Waits for a key pressed at that console (Windows); returns at once elsewhere.
void WaitForKeyPress();

// Descriptor 1 or 2 written past C's streams. A console on Windows gets the text as UTF-16
// (WriteConsoleW), each line that is UTF-8 as UTF-8 and any other through the system's code
// page (the rule of names, platform/text.h); a character cut between two writes waits for its
// rest. Anything else gets the bytes as they are (on Windows in text mode, as C's streams wrote
// them, until WriteStandardOutputAsBytes).
class StandardStreamWriter {
 public:
  explicit StandardStreamWriter(int descriptor);
  // Writes what still waits (a cut character), as it is.
  ~StandardStreamWriter();
  StandardStreamWriter(const StandardStreamWriter&) = delete;
  StandardStreamWriter& operator=(const StandardStreamWriter&) = delete;

  // Empty when the system took it all, else the system's reason (on Windows the C runtime's
  // text for its errno, or the system's for a console).
  std::string Write(const char* data, size_t n);

 private:
  int descriptor_;
  bool console_ = false;
  std::string waiting_;  // the start of a character whose rest has not come yet
};

}  // namespace zond::platform
