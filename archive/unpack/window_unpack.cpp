/*
 * Unpacks one archive entry by entry on the calling thread, telling the view of each step and
 * handing the content to the output. For every entry the caption, name and row come first, then
 * the data, then the view's pause, so after a failure the view still shows the entry that stopped
 * the run. Failures pass through as exceptions; a rejected header ends in an error box instead.
 */
#include "archive/unpack/window_unpack.h"

#include <memory>

#include "archive/output/entry_writer.h"
#include "archive/output/output_path.h"
#include "platform/work_pauses.h"

namespace zond {
namespace {

constexpr const char kErrorTitle[] = "Error";
constexpr const char kInformationTitle[] = "Information";

}  // namespace

std::string ArchiveCaption(const std::string& file_name) {
  return std::string(kApplicationTitle) + " - [" + file_name + "]";
}

std::string ProgressCaption(const std::string& file_name, uint32_t i, uint32_t count) {
  return ArchiveCaption(file_name) + " [" + std::to_string(i) + "/" + std::to_string(count) + "]";
}

ArchiveToUnpack FileToUnpack(const std::string& archive_path) {
  return {FileNameOf(archive_path),
          [archive_path]() -> std::unique_ptr<ByteSource> {
            return std::make_unique<FileSource>(archive_path);
          }};
}

void RunUnpack(const ArchiveToUnpack& archive_to_unpack, UnpackView& view,
               const NameResolver& resolve, EntryOutput& output) {
  const std::string& file_name = archive_to_unpack.file_name;
  view.ClearRows();
  view.SetStatus("");
  view.SetCaption(ArchiveCaption(file_name));

  // The archive is closed on every way out, before a failure reaches the caller.
  std::unique_ptr<ByteSource> archive = archive_to_unpack.open();
  ArchiveReader reader(*archive);
  if (!reader.ReadHeader()) {
    // The box is modal, so the file is let go before it opens. `reader` was built on this source
    // and must not be used from here on.
    archive.reset();
    view.SetCaption(kApplicationTitle);
    view.ShowMessage(kInvalidArchiveText, kErrorTitle, BoxIcon::kError);
    return;
  }
  const uint32_t count = reader.EntryCount();
  // The view's pause comes after every entry and, in a long one, every few milliseconds.
  platform::WorkPauses pauses([&view] { view.ProcessMessagesInsideEntry(); });
  for (uint32_t i = 1; i <= count; ++i) {
    view.SetCaption(ProgressCaption(file_name, i, count));
    // A table that ends early fails here with the caption already at this entry, such as [2/3]
    // when one record of three exists, but with no row for it.
    const EntryRecord record = reader.ReadRecord(i - 1);
    const std::string name = resolve(record.hash);
    view.SetStatus(name);
    view.AppendRow(MakeEntryRow(name, record));
    UnpackEntry(*archive, i - 1, record, name, output);
    view.ProcessMessages();
    pauses.Restart();
  }
  view.SetStatus("");
  archive.reset();
  view.ShowMessage(kSuccessText, kInformationTitle, BoxIcon::kInformation);
}

}  // namespace zond
