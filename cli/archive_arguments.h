// The rule that tells archives from entry selectors among a command's arguments
// (`zond list ARCHIVE [ENTRY|GLOB|#HEX8|MORE.zond]...`, and any command that takes several
// archives and a selection): the first argument is always an archive; each further one that
// ends in ".zond" (in any case) is another archive; every other one selects entries in every
// archive. The rule looks only at the text, never at what exists on disk, so a script gets
// the same meaning everywhere. An entry whose own name ends in .zond is selected as
// 'x.zon[d]' or by its hash.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zond::cli {

struct ArchiveArguments {
  std::vector<std::string> archives;
  std::vector<std::string> selectors;  // for EntrySelection
};

bool EndsInArchiveExtension(std::string_view argument);
ArchiveArguments SplitArchiveArguments(const std::vector<std::string>& arguments);

// The folder of one archive among several (`unpack A B -o DIR` writes DIR/NAME/, `mount A B
// MNT` shows MNT/NAME/): the last part of the archive's own output folder.
std::string UnpackFolderName(const std::string& archive);

}  // namespace zond::cli
