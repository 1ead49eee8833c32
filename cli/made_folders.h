// The folders an unpack run will make, noted before it starts (those missing then), so that a
// run that fails takes away the ones it made and left empty: a full disk stops a run after it
// made the folders of entries it then never writes. A folder that existed before the run is
// never removed, empty or not.
#pragma once

#include <string>
#include <vector>

namespace zond::cli {

class MadeFolders {
 public:
  // `root` (ending in a separator) and the folders above each of `names` (resolved names the
  // run will write; unsafe ones make no folder) that are missing now.
  MadeFolders(const std::string& root, const std::vector<std::string>& names);
  // Removes every one of them that is an empty folder now, the deepest first.
  void RemoveEmpty() const;

 private:
  std::vector<std::string> missing_;
};

}  // namespace zond::cli
