/*
 * Turns one archive entry into a finished file. UnpackEntry prepares the path, then WriteEntry
 * chooses by the record's sizes between a plain copy and inflating. Both routes open their output
 * through a factory, fill it and call Commit last, so an exception on the way leaves the file
 * uncommitted.
 */
#include "archive/entry_writer.h"

#include <algorithm>
#include <memory>
#include <new>

#include "archive/GZipFuncs.h"
#include "archive/output_path.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace zond {
namespace {

// Data that the archive does not hold in full fails before anything is written.
void RequireData(const ByteSource& archive, const EntryRecord& record) {
  if (!DataWithin(record, archive.Size())) throw Failure(kStreamReadError);
}

std::unique_ptr<OutputFile> OpenAtomicFile(const std::string& path) {
  return std::make_unique<AtomicFile>(path);
}

void CopyStored(const std::string& output_path, const ByteSource& archive, uint32_t offset,
                uint32_t count, const OpenOutputFile& open) {
  const std::unique_ptr<OutputFile> file = open(output_path);
  // The open comes first here, so a file that cannot be created is reported before missing data.
  RequireData(archive, {0, offset, count, count});
  file->Copy(archive, offset, count);
  file->Commit();
}

}  // namespace

void CopyStoredEntry(const std::string& output_path, const ByteSource& archive, uint32_t offset,
                     uint32_t count) {
  CopyStored(output_path, archive, offset, count, OpenAtomicFile);
}

void WriteEntry(const ByteSource& archive, const EntryRecord& record,
                const std::string& output_path) {
  WriteEntry(archive, record, output_path, OpenAtomicFile);
}

void WriteEntry(const ByteSource& archive, const EntryRecord& record,
                const std::string& output_path, const OpenOutputFile& open) {
  if (IsStored(record)) {
    // The size equals zsize on this branch, so either one gives the number of bytes to copy.
    CopyStored(output_path, archive, record.offset, record.size, open);
    return;
  }
  // The reverse of the order in CopyStored: missing data is reported before a file that cannot be
  // created.
  RequireData(archive, record);
  const std::unique_ptr<OutputFile> file = open(output_path);
  ReadStream packed(archive, record.offset, record.zsize);
  FileSink sink(*file);
  InflateEntry(packed, static_cast<int32_t>(record.zsize), record.size, sink);
  // Reached only when InflateEntry has not thrown.
  file->Commit();
}

std::string UnpackEntry(const ByteSource& archive, const EntryRecord& record,
                        const std::string& resolved_name, const std::string& output_root) {
  std::string path = PrepareOutputPath(output_root, resolved_name);
  WriteEntry(archive, record, path);
  return path;
}

}  // namespace zond
