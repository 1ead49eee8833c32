// Walking a folder tree and comparing paths, for pack: every regular file below a folder (no
// symbolic link followed or listed), named by its '/'-separated relative path, and a count of
// what is no regular file. Nothing is passed over without a word: what cannot be looked at is
// listed, and the walk goes on past it. Trees of any depth are walked (folder_walk_posix.cpp:
// folders opened below the walk's own with openat; folder_walk_win32.cpp: behind \\?\\).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zond::platform {

// What a walk found that is no regular file, and so passed over.
struct SkippedFiles {
  size_t symbolic_links = 0;  // never followed
  size_t fifos = 0;
  size_t sockets = 0;
  size_t devices = 0;
  size_t others = 0;
  size_t Total() const { return symbolic_links + fifos + sockets + devices + others; }
};

struct WalkResult {
  SkippedFiles skipped;
  // "Cannot open file "%s". %s" for each folder or item below the folder that could not be
  // read or looked at, in the order met.
  std::vector<std::string> unreadable;
};

// `path` opens the file with InputFile, however deep it lies.
using RegularFileFound = std::function<void(const std::string& relative_name, const std::string& path)>;

// Calls found(relative_name, path) for every regular file below folder, in the order the
// walk meets them, and counts the rest. Fails with "Cannot open file "%s". %s" when the folder
// itself cannot be read.
WalkResult ForEachRegularFile(const std::string& folder, const RegularFileFound& found);

// True when both paths name the same place once made absolute and normalized (no look at
// the disk beyond the current folder).
bool SamePath(const std::string& a, const std::string& b);

}  // namespace zond::platform
