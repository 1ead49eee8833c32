/*
 * Unpacks an archive file into a folder in one pass over its table, and builds the captions and
 * row texts shown on the way. Each record is resolved to a name, shown as a row and written out
 * before the view may process messages. An exception ends the run at that entry, with its earlier
 * rows left in place and no closing box.
 */
#include "archive/unpack_run.h"

#include <memory>

#include "archive/byte_source.h"
#include "archive/entry_writer.h"
#include "archive/output_path.h"
#include "namebase/hash_name.h"

namespace zond {
namespace {

constexpr const char kErrorTitle[] = "Error";
constexpr const char kInformationTitle[] = "Information";

}  // namespace

EntryRow MakeEntryRow(const std::string& resolved_name, const EntryRecord& record) {
  return {resolved_name, Hex8(record.offset), std::to_string(record.zsize),
          std::to_string(record.size)};
}

std::string ArchiveCaption(const std::string& file_name) {
  return std::string(kApplicationTitle) + " - [" + file_name + "]";
}

std::string ProgressCaption(const std::string& file_name, uint32_t i, uint32_t count) {
  return ArchiveCaption(file_name) + " [" + std::to_string(i) + "/" + std::to_string(count) + "]";
}

void RunUnpack(const std::string& archive_path, UnpackView& view, const NameResolver& resolve,
               const std::string& output_root) {
  const std::string file_name = FileNameOf(archive_path);
  view.ClearRows();
  view.SetStatus("");
  view.SetCaption(ArchiveCaption(file_name));
  // Settled before the archive is opened; an empty `output_root` means the root is derived from
  // the archive's own path.
  const std::string root =
      output_root.empty() ? OutputRoot(archive_path) : RootWithSeparator(output_root);

  // The archive is closed on every way out, before a failure reaches the caller.
  auto archive = std::make_unique<FileSource>(archive_path);
  ArchiveReader reader(*archive);
  if (!reader.ReadHeader()) {
    archive.reset();
    view.SetCaption(kApplicationTitle);
    view.ShowMessage(kInvalidArchiveText, kErrorTitle, BoxIcon::kError);
    return;
  }
  const uint32_t count = reader.EntryCount();
  // `i` counts from 1 for the caption and the table from 0, so the first of three entries shows
  // [1/3] and reads record 0. A count of 0 goes straight to the success box.
  for (uint32_t i = 1; i <= count; ++i) {
    view.SetCaption(ProgressCaption(file_name, i, count));
    const EntryRecord record = reader.ReadRecord(i - 1);
    const std::string name = resolve(record.hash);
    view.SetStatus(name);
    view.AppendRow(MakeEntryRow(name, record));
    UnpackEntry(*archive, record, name, root);
    view.ProcessMessages();
  }
  view.SetStatus("");
  archive.reset();
  view.ShowMessage(kSuccessText, kInformationTitle, BoxIcon::kInformation);
}

}  // namespace zond
