#include "archive/output/entry_writer.h"

#include "archive/inflate/GZipFuncs.h"
#include "archive/output/direct_output.h"
#include "archive/output/output_path.h"
#include "platform/failure.h"

namespace zond {
namespace {

// Data that the archive does not hold in full fails before anything is written.
void RequireData(const ByteSource& archive, const EntryRecord& record) {
  const uint64_t size = archive.Size();
  if (!DataWithin(record, size)) throw DataPastTheEnd(record, size);
}

void WriteContent(const ByteSource& archive, const EntryRecord& record, const EntryTarget& target,
                  EntryOutput& output) {
  output.MakeFolders(target);
  if (IsStored(record)) {
    Sink& file = output.Open(target);
    RequireData(archive, record);
    file.AppendRange(archive, record.offset, record.size);
  } else {
    RequireData(archive, record);
    Sink& file = output.Open(target);
    ReadStream packed(archive, record.offset, record.zsize);
    InflateEntry(packed, static_cast<int32_t>(record.zsize), record.size, file);
  }
  output.Commit();
}

// Runs `write`; on a failure drops the entry with its message (and the system's reason, for
// the command line: the window shows the failure itself) and lets the failure go on.
template <typename Write>
void DroppedOnFailure(EntryOutput& output, const Write& write) {
  try {
    write();
  } catch (const std::exception&) {
    output.Drop(FailureTextWithReason(std::current_exception()));
    throw;
  }
}

}  // namespace

EntryTarget TargetOf(uint32_t index, const EntryRecord& record, const std::string& resolved_name) {
  CheckSafeName(resolved_name);
  return {index, resolved_name, SplitOutputName(resolved_name), record.size};
}

void WriteEntry(const ByteSource& archive, const EntryRecord& record, const EntryTarget& target,
                EntryOutput& output) {
  DroppedOnFailure(output, [&] { WriteContent(archive, record, target, output); });
}

void UnpackEntry(const ByteSource& archive, uint32_t index, const EntryRecord& record,
                 const std::string& resolved_name, EntryOutput& output) {
  DroppedOnFailure(output, [&] {
    WriteContent(archive, record, TargetOf(index, record, resolved_name), output);
  });
}

void WriteEntry(const ByteSource& archive, const EntryRecord& record,
                const std::string& output_path) {
  const std::string file_name = FileNameOf(output_path);
  DirectOutput output(output_path.substr(0, output_path.size() - file_name.size()));
  EntryTarget target{0, output_path, {"", file_name}, record.size};
  WriteEntry(archive, record, target, output);
}

}  // namespace zond
