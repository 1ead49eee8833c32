/*
 * Opens the archive, then reads its record table through the opened source, so the header must
 * keep declaring source before table.
 */
#include "cli/opened_archive.h"

#include "archive/unpack/window_unpack.h"
#include "platform/failure.h"

namespace zond::cli {

OpenedArchive::OpenedArchive(const std::string& archive_path)
    : path(archive_path), source(archive_path), table(ReadRecordTable(source)) {
  if (!table.accepted) throw Failure(kInvalidArchiveText, path, "");
}

Failure OpenedArchive::ShortTableFailure() const {
  return zond::ShortTableFailure(table, source.Size(), path);
}

}  // namespace zond::cli
