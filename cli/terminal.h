// Whether a standard stream is a terminal: the unpack progress bar is drawn only then.
#pragma once

#include <cstdio>

namespace zond::cli {

bool IsTerminal(std::FILE* stream);

}  // namespace zond::cli
