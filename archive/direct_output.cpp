#include "archive/direct_output.h"

namespace zond {

// One entry's file: platform::AtomicOutputFile, with its failures.
class DirectOutput::FileSink : public Sink {
 public:
  FileSink(const std::string& path, platform::ReadOnlyFiles read_only) : file_(path, read_only) {}
  void Append(const char* data, size_t n) override { file_.Write(data, n); }
  void Restart() override { file_.Rewind(); }
  void Close() { file_.Close(); }
  void Commit() { file_.Commit(); }
  bool CommitIfNew() { return file_.CommitIfNew(); }
  const std::string& path() const { return file_.final_path(); }

 private:
  platform::AtomicOutputFile file_;
};

DirectOutput::DirectOutput(const std::string& root, platform::ReadOnlyFiles read_only)
    : root_(RootWithSeparator(root)), read_only_(read_only) {}

DirectOutput::~DirectOutput() = default;

std::string DirectOutput::PathOf(const EntryTarget& entry) const {
  return root_ + entry.output_name.folder_part + entry.output_name.file_part;
}

void DirectOutput::MakeFolders(const EntryTarget& entry) {
  // Its result is not looked at: a folder that was not made shows up when the file is created.
  EnsureFolderPath(root_ + entry.output_name.folder_part);
}

Sink& DirectOutput::Open(const EntryTarget& entry) {
  file_.reset();
  file_ = std::make_unique<FileSink>(PathOf(entry), read_only_);
  return *file_;
}

void DirectOutput::Commit() {
  if (file_) file_->Commit();
  file_.reset();
}

void DirectOutput::Drop(const std::string& /*message*/) { file_.reset(); }

std::unique_ptr<HeldEntry> DirectOutput::CommitLater() {
  // A file whose name was free takes it at once, and is removed again when the entry is not
  // published: the name then is free as before. One that would replace a file waits, closed
  // under its temporary name, and replaces it only when published.
  class HeldFile : public HeldEntry {
   public:
    HeldFile(std::unique_ptr<FileSink> file, bool named) : file_(std::move(file)), named_(named) {}
    ~HeldFile() override {
      if (file_ && named_) platform::RemoveFile(file_->path());
    }
    void Publish() override {
      if (file_ && !named_) file_->Commit();
      file_.reset();
    }

   private:
    std::unique_ptr<FileSink> file_;
    bool named_;
  };
  const bool named = file_ && file_->CommitIfNew();
  return std::make_unique<HeldFile>(std::move(file_), named);
}

}  // namespace zond
