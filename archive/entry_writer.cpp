#include "archive/entry_writer.h"

#include <algorithm>
#include <memory>
#include <new>

#include "archive/GZipFuncs.h"
#include "archive/output_path.h"
#include "archive/sink.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace zond {
namespace {

// Pieces of a stored copy: large enough for fast I/O, small enough never to hold an entry whole.
constexpr size_t kCopyPieceSize = size_t{1} << 20;

// Data that the archive does not hold in full fails before anything is written. Empty data
// is read from nowhere, so an empty entry is whole wherever its offset points.
void RequireData(const ByteSource& archive, uint64_t offset, uint64_t length) {
  if (length > 0 && offset + length > archive.Size()) throw Failure(kStreamReadError);
}

void CopyRegion(ReadStream& region, platform::AtomicOutputFile& file) {
  const size_t piece = static_cast<size_t>(std::min<uint64_t>(region.Length(), kCopyPieceSize));
  std::unique_ptr<char[]> buffer;
  try {
    buffer.reset(new char[piece]);
  } catch (const std::bad_alloc&) {
    throw Failure(kOutOfMemory);
  }
  while (const size_t got = region.Read(buffer.get(), piece)) file.Write(buffer.get(), got);
}

}  // namespace

void CopyStoredEntry(const std::string& output_path, const ByteSource& archive, uint32_t offset,
                     uint32_t count) {
  platform::AtomicOutputFile file(output_path);
  RequireData(archive, offset, count);
  ReadStream region(archive, offset, count);
  if (count > 0) CopyRegion(region, file);
  file.Commit();
}

void WriteEntry(const ByteSource& archive, const EntryRecord& record,
                const std::string& output_path) {
  if (IsStored(record)) {
    CopyStoredEntry(output_path, archive, record.offset, record.size);
    return;
  }
  RequireData(archive, record.offset, record.zsize);
  platform::AtomicOutputFile file(output_path);
  ReadStream packed(archive, record.offset, record.zsize);
  FileSink sink(file);
  InflateEntry(packed, static_cast<int32_t>(record.zsize), record.size, sink);
  file.Commit();
}

std::string UnpackEntry(const ByteSource& archive, const EntryRecord& record,
                        const std::string& resolved_name, const std::string& output_root) {
  std::string path = PrepareOutputPath(output_root, resolved_name);
  WriteEntry(archive, record, path);
  return path;
}

}  // namespace zond
