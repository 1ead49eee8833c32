#include "cli/version_text.h"

#include <zlib.h>

#ifndef ZOND_VERSION
#define ZOND_VERSION "0.0.0"
#endif

namespace zond::cli {

std::string VersionText() {
  std::string text = "zond " ZOND_VERSION "\n";
  // The zlib that is loaded, which may be newer than the headers the build saw.
  text += std::string("zlib ") + zlibVersion();
  if (std::string(zlibVersion()) != ZLIB_VERSION) text += " (built with " ZLIB_VERSION ")";
#ifdef ZOND_FAST_INFLATER
  // Name and version of the fast inflater, as the build found it ("ISA-L 2.30.0").
  text += "\n" ZOND_FAST_INFLATER;
#endif
  return text;
}

}  // namespace zond::cli
