// Walking a folder tree and comparing paths, for pack: every regular file below a folder (no
// symbolic link followed or listed), named by its '/'-separated relative path, and a count of
// what is no regular file. Nothing is passed over without a word: what cannot be looked at
// fails the walk, naming it.
#pragma once

#include <functional>
#include <string>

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

// Calls found(relative_name, path) for every regular file below folder, in the order the
// system lists them, and counts the rest. Fails with "Cannot open file "%s". %s" naming the
// folder, or the item below it, that cannot be read or looked at (one deeper than the
// system's longest path, for instance).
SkippedFiles ForEachRegularFile(const std::string& folder,
                                const std::function<void(const std::string& relative_name,
                                                         const std::string& path)>& found);

// True when both paths name the same place once made absolute and normalized (no look at
// the disk beyond the current folder).
bool SamePath(const std::string& a, const std::string& b);

}  // namespace zond::platform
