/*
 * Records a run's output calls as text events and keeps file bytes in memory. Open starts a fresh
 * sink and remembers the name; Commit stores the sink's bytes under that name, while Drop discards
 * them.
 */
#include "archive/output/testing/recording_output.h"

#include "platform/files.h"

namespace zond::testing {
namespace {

std::string Slashed(std::string name) {
  for (char& c : name) {
    if (platform::IsPathSeparator(c)) c = '/';
  }
  return name;
}

}  // namespace

void RecordingOutput::MakeFolders(const EntryTarget& entry) {
  events.push_back("folders " + Slashed(entry.output_name.folder_part));
}

Sink& RecordingOutput::Open(const EntryTarget& entry) {
  open_name_ = Slashed(entry.output_name.folder_part + entry.output_name.file_part);
  events.push_back("open " + open_name_);
  sink_ = std::make_unique<MemorySink>();
  return *sink_;
}

void RecordingOutput::Commit() {
  events.push_back("commit " + open_name_);
  // With no sink open the commit is still logged but stores nothing; a repeated name replaces the
  // earlier bytes.
  if (sink_) files[open_name_] = sink_->bytes();
  sink_.reset();
}

void RecordingOutput::Drop(const std::string& message) {
  events.push_back("drop " + message);
  sink_.reset();
}

std::string RecordingOutput::ListFiles() const {
  std::string list;
  for (const auto& [name, bytes] : files) list += name + "\n";
  return list;
}

}  // namespace zond::testing
