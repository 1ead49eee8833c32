// The standard streams: whether one is a terminal (the unpack progress bar is drawn only
// then), and standard input read as bytes.
#pragma once

#include <cstdio>

namespace zond::cli {

bool IsTerminal(std::FILE* stream);

// Standard input carries bytes (name bases, names to hash): no text-mode translation on
// Windows; nothing to do elsewhere.
void ReadStandardInputAsBytes();

}  // namespace zond::cli
