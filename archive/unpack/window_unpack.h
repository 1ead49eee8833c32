// The window's unpack run (File > Open): opens an archive, checks its header, and takes the
// entries one by one in table order on the calling thread, showing progress and rows through a
// view and writing every entry through an entry output. The run talks to its caller only
// through these: the archive as a byte source that it opens when the captions name it,
// UnpackView (the main window and the tests' recorder implement it) and EntryOutput
// (archive/output/entry_output.h). It never builds a path.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "archive/format/archive_format.h"
#include "archive/format/byte_source.h"
#include "archive/format/entry_row.h"
#include "archive/output/entry_output.h"

namespace zond {

inline constexpr const char kApplicationTitle[] = "Halvorn ZOND Unpacker";
inline constexpr const char kInvalidArchiveText[] = "Invalid ZOND archive!";
inline constexpr const char kSuccessText[] = "ZOND Archive Successfully Unpacked.";

enum class BoxIcon { kError, kInformation };


class UnpackView {
 public:
  virtual ~UnpackView() = default;
  virtual void ClearRows() = 0;
  virtual void SetCaption(const std::string& text) = 0;
  virtual void SetStatus(const std::string& text) = 0;  // status panel 1
  virtual void AppendRow(const EntryRow& row) = 0;
  // A modal box with one OK button; returns when it is closed.
  virtual void ShowMessage(const std::string& text, const std::string& title, BoxIcon icon) = 0;
  // Lets the GUI process its pending messages (after every entry).
  virtual void ProcessMessages() = 0;
  // The same inside a long entry, every kWorkBetweenPauses of work (platform/work_pauses.h):
  // a window stays answering; the view decides what to do each time. By default nothing.
  virtual void ProcessMessagesInsideEntry() {}
};

// Resolves an entry hash to its name; asked once per entry, at the moment the entry is taken,
// so a name base reloaded between two entries names the later ones.
using NameResolver = std::function<std::string(uint32_t hash)>;

// "Halvorn ZOND Unpacker - [FILE]" and "Halvorn ZOND Unpacker - [FILE] [i/count]".
std::string ArchiveCaption(const std::string& file_name);
std::string ProgressCaption(const std::string& file_name, uint32_t i, uint32_t count);

// The archive of a run: its file name for the captions, and how to open it. `open` is called
// once, after the first caption names the file; its failure ends the run.
struct ArchiveToUnpack {
  std::string file_name;
  std::function<std::unique_ptr<ByteSource>()> open;
};
// The archive file at a path, opened without sharing (FileSource).
ArchiveToUnpack FileToUnpack(const std::string& archive_path);

// The whole run for one chosen archive (the dialog is the caller's). Failures are raised as
// Failure after the view shows what the run did so far; rows stay, the failed one included.
// The archive is closed before a failure reaches the caller and before the closing box.
void RunUnpack(const ArchiveToUnpack& archive, UnpackView& view, const NameResolver& resolve,
               EntryOutput& output);

}  // namespace zond
