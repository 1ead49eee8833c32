#include "cli/opened_archive.h"

#include "archive/unpack_run.h"
#include "platform/failure.h"

namespace zond::cli {

OpenedArchive::OpenedArchive(const std::string& path)
    : source(path), table(ReadRecordTable(source)) {
  if (!table.accepted) throw Failure(kInvalidArchiveText);
}

}  // namespace zond::cli
