// What `zond --version` prints: the program's version, then one line per library that does
// the work, with the version it runs with. zlib always; the fast inflater when the build
// has one (the build names it through ZOND_FAST_INFLATER, see cli/CMakeLists.txt).
#pragma once

#include <string>

namespace zond::cli {

// "zond X.Y.Z\nzlib A.B.C\n..." without a final line break.
std::string VersionText();

}  // namespace zond::cli
