/*
 * Compares two paths as text, each resolved against the current folder.
 */
#include "platform/folder_walk.h"

#include <filesystem>
#include <system_error>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/fs_path.h"

namespace zond::platform {

bool SamePath(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  // Folding is lexical, so "a/../b" equals "b" even where a is a symbolic link.
  return fs::absolute(FsPath(a)).lexically_normal() == fs::absolute(FsPath(b)).lexically_normal();
}

}  // namespace zond::platform
