#include "cli/terminal.h"

#if defined(_WIN32)
#include <fcntl.h>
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

void ReadStandardInputAsBytes() {
#if defined(_WIN32)
  // The C runtime's text mode would turn CR LF into LF and end the input at a Ctrl-Z byte.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
}

void WriteStandardOutputAsBytes() {
#if defined(_WIN32)
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace zond::cli
