// The small, fixed name base of the unpack-run fuzz target, shared with the corpus generator so
// that the seed archives carry hashes that resolve. It mixes ordinary names with the names a
// hostile archive would use: climbing out, absolute, drive and stream names, device names,
// names that collide in case or as file and folder, an empty line and an overlong name.
#pragma once

#include <string>
#include <vector>

namespace zond::fuzzing {

inline std::vector<std::string> FuzzNameLines() {
  return {
      "readme.txt",
      "music/theme.ogg",
      "Music/Theme.ogg",
      "a/b/c/deep.bin",
      "a",
      "a/inside.txt",
      "",
      "../escape.txt",
      "../../escape2.txt",
      "sub/../../escape3.txt",
      "/absolute.txt",
      "\\backslash.txt",
      "c:/drive.txt",
      "file.txt:stream",
      "CON",
      "dir/aux.txt",
      "lpt1.log",
      "folder/",
      "trailing.",
      std::string(300, 'n'),
      "x/" + std::string(250, 'y') + "/z.txt",
      "\xE9t\xE9/\xFF\x80.bin",
      "last-line.txt",
  };
}

}  // namespace zond::fuzzing
