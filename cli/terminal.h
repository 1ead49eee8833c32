// The standard streams: whether one is a terminal (the unpack progress bar is drawn only
// then), and standard input and output carrying bytes.
#pragma once

#include <cstdio>

namespace zond::cli {

bool IsTerminal(std::FILE* stream);

// Standard input carries bytes (name bases, names to hash): no text-mode translation on
// Windows; nothing to do elsewhere.
void ReadStandardInputAsBytes();

// Standard output carries bytes from here on (`zond unpack -O`): no LF to CR LF on Windows;
// nothing to do elsewhere. The process's own stream, whatever the console's `out` is.
void WriteStandardOutputAsBytes();

}  // namespace zond::cli
