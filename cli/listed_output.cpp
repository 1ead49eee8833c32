/*
 * Records an output file's path once the wrapped output has kept it. Open notes the path; Commit
 * then adds it to the shared list, or CommitLater hands it to a ListedHeld that adds it on
 * Publish.
 */
#include "cli/listed_output.h"

#include <utility>

namespace zond::cli {
namespace {

// A held entry that lists its path once it is published.
class ListedHeld : public HeldEntry {
 public:
  ListedHeld(std::unique_ptr<HeldEntry> inner, std::string path, ListedFiles& listed)
      : inner_(std::move(inner)), path_(std::move(path)), listed_(listed) {}
  void Publish() override {
    // Goes first, so a publish that throws leaves the path unlisted.
    inner_->Publish();
    listed_.Add(std::move(path_));
  }

 private:
  std::unique_ptr<HeldEntry> inner_;
  std::string path_;
  ListedFiles& listed_;
};

}  // namespace

void ListedFiles::Add(std::string path) {
  std::lock_guard<std::mutex> lock(mutex_);
  paths_.push_back(std::move(path));
}

std::vector<std::string> ListedFiles::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Emptied under the same lock, so no added path is lost or returned twice.
  return std::exchange(paths_, {});
}

Sink& ListedOutput::Open(const EntryTarget& entry) {
  path_ = inner_->PathOf(entry);
  return inner_->Open(entry);
}

void ListedOutput::Commit() {
  inner_->Commit();
  listed_.Add(std::move(path_));
}

std::unique_ptr<HeldEntry> ListedOutput::CommitLater() {
  return std::make_unique<ListedHeld>(inner_->CommitLater(), std::move(path_), listed_);
}

}  // namespace zond::cli
