#include "cli/terminal.h"

#if defined(_WIN32)
#include <io.h>
#define ZOND_ISATTY _isatty
#define ZOND_FILENO _fileno
#else
#include <unistd.h>
#define ZOND_ISATTY isatty
#define ZOND_FILENO fileno
#endif

namespace zond::cli {

bool IsTerminal(std::FILE* stream) { return ZOND_ISATTY(ZOND_FILENO(stream)) != 0; }

}  // namespace zond::cli
