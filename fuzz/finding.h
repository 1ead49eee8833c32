// For the fuzz targets: a finding of the harness itself (an outcome that breaks a promise) is
// printed, then the process aborts so libFuzzer keeps the input that caused it. Their scratch
// folders are TestFolders on a memory file system (platform/testing/test_folder.h).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zond::fuzzing {

[[noreturn]] inline void Abort(const std::string& what) {
  std::fprintf(stderr, "zond fuzz check failed: %s\n", what.c_str());
  std::abort();
}

}  // namespace zond::fuzzing
