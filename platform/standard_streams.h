// The standard streams: each of them open at start, whether one is a terminal (the progress
// bars are drawn only then), how wide it is, so that a bar's line never wraps, standard input
// and output carrying bytes, and writing to standard output's descriptor with the system's
// reason when it fails.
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

// Standard output carries bytes from here on (`zond unpack -O`): no LF to CR LF on Windows;
// nothing to do elsewhere. The process's own stream, whatever the console's `out` is.
void WriteStandardOutputAsBytes();

// Writes all of it to descriptor 1, past C's stdout (in text mode on Windows, as stdout always
// was). Empty when the system took it all, else the system's reason (on Windows the C
// runtime's text for its errno).
std::string WriteToStandardOutput(const char* data, size_t n);

}  // namespace zond::platform
