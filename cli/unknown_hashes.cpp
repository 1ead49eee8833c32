#include "cli/unknown_hashes.h"


#include "archive/coverage.h"
#include "cli/command.h"
#include "cli/name_base_option.h"
#include "cli/opened_archive.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"

namespace zond::cli {

int PrintSortedHashes(const std::vector<std::string>& archive_paths, const std::string& names_path,
                      bool unknown_only, const ZondConsole& console) {
  // Each archive is closed once its table is read: the same archive may be named twice, and
  // an archive is opened without sharing.
  std::vector<RecordTable> read;
  for (const std::string& path : archive_paths) {
    const OpenedArchive archive(path);
    if (archive.table.short_at) throw Failure(path + ": " + kStreamReadError);
    read.push_back(archive.table);
  }
  std::vector<const RecordTable*> tables;
  for (const RecordTable& table : read) tables.push_back(&table);
  const NameBase names = unknown_only ? LoadNames(names_path, console) : NameBase();
  std::string text;
  for (uint32_t hash : SortedEntryHashes(tables, names, unknown_only)) text += Hex8(hash) + '\n';
  console.out << text;
  return kExitSuccess;
}

}  // namespace zond::cli
