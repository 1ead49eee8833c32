#include "cli/unknown_hashes.h"

#include <memory>

#include "archive/coverage.h"
#include "cli/command.h"
#include "cli/name_base_option.h"
#include "cli/opened_archive.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"

namespace zond::cli {

int PrintSortedHashes(const std::vector<std::string>& archive_paths, const std::string& names_path,
                      bool unknown_only, const ZondConsole& console) {
  std::vector<std::unique_ptr<OpenedArchive>> archives;
  std::vector<const RecordTable*> tables;
  for (const std::string& path : archive_paths) {
    archives.push_back(std::make_unique<OpenedArchive>(path));
    if (archives.back()->table.short_at) throw Failure(path + ": " + kStreamReadError);
    tables.push_back(&archives.back()->table);
  }
  const NameBase names = unknown_only ? LoadNames(names_path, console) : NameBase();
  std::string text;
  for (uint32_t hash : SortedEntryHashes(tables, names, unknown_only)) text += Hex8(hash) + '\n';
  console.out << text;
  return kExitSuccess;
}

}  // namespace zond::cli
