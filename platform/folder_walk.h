// Walking a folder tree and comparing paths, for pack: every regular file below a folder (no
// symbolic link followed or listed), named by its '/'-separated relative path.
#pragma once

#include <functional>
#include <string>

namespace zond::platform {

// Calls found(relative_name, path) for every regular file below folder, in the order the
// system lists them. Fails with "Cannot open file "%s". %s" when the folder cannot be read.
void ForEachRegularFile(const std::string& folder,
                        const std::function<void(const std::string& relative_name,
                                                 const std::string& path)>& found);

// True when both paths name the same place once made absolute and normalized (no look at
// the disk beyond the current folder).
bool SamePath(const std::string& a, const std::string& b);

}  // namespace zond::platform
