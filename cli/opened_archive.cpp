#include "cli/opened_archive.h"

#include "archive/unpack/window_unpack.h"
#include "platform/failure.h"

namespace zond::cli {

OpenedArchive::OpenedArchive(const std::string& archive_path)
    : path(archive_path), source(archive_path), table(ReadRecordTable(source)) {
  if (!table.accepted) throw Failure(kInvalidArchiveText, path, "");
}

Failure OpenedArchive::ShortTableFailure() const {
  const uint32_t missing = table.short_at.value_or(table.count);
  return Failure(kStreamReadError, path,
                 "the file of " + std::to_string(source.Size()) + " bytes ends inside record " +
                     std::to_string(missing + 1) + " of " + std::to_string(table.count));
}

}  // namespace zond::cli
