// An archive opened for a command: the file (held without sharing) and its record table,
// read whole before any entry is touched. Fails with "Cannot open file "%s". %s", or with
// "Invalid ZOND archive!" (naming the file) when the header is rejected.
#pragma once

#include <string>

#include "archive/format/byte_source.h"
#include "archive/format/record_table.h"
#include "platform/failure.h"

namespace zond::cli {

struct OpenedArchive {
  explicit OpenedArchive(const std::string& path);
  // "Stream read error" for a table that ends before its count, with the file and where.
  Failure ShortTableFailure() const;

  std::string path;
  FileSource source;
  RecordTable table;
};

}  // namespace zond::cli
