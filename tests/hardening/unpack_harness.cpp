/*
 * Diffs the test folder around an unpack, so a run is judged by what it left on disk. Observe
 * writes the archive, takes a snapshot, lets the callback act, then takes another and records the
 * differences; Run is Observe with RunUnpack as the callback. SetOutputRoot and PutInOutput must
 * come before either, since the output root and the first snapshot are read there.
 */
#include "tests/hardening/unpack_harness.h"

#include <filesystem>
#include <fstream>

#include "archive/output/direct_output.h"
#include "archive/output/output_path.h"
#include "namebase/name_base.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace zond::testing {

std::map<std::string, std::string> UnpackOutcome::Files() const {
  std::map<std::string, std::string> files;
  for (const auto& [path, content] : written) {
    if (content != kFolderMark) files[path] = content;
  }
  return files;
}

UnpackHarness::UnpackHarness() {
  archive_path_ = folder_ / "in/hostile.zond";  // this system's separators
  folder_.Write("in/neighbour.txt", "beside the archive");
  output_root_ = OutputRoot(archive_path_);
}

UnpackHarness::~UnpackHarness() {
  // An output root set elsewhere is not under the test folder, so removing that folder alone would
  // miss it.
  if (root_elsewhere_) RemoveTree(output_root_);
  RemoveTree(folder_.path());
}

void UnpackHarness::SetOutputRoot(const std::string& folder) {
  output_root_ = folder;
  // Names are appended to the root as they are: without the separator, "/mnt/t" and "a.bin" would
  // give "/mnt/ta.bin".
  if (!platform::IsPathSeparator(output_root_.back())) output_root_ += platform::PathSeparator();
  root_elsewhere_ = true;
}

void UnpackHarness::PutInOutput(const std::string& name, const std::string& bytes) {
  const std::filesystem::path file = OutputPath(name);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

FolderSnapshot UnpackHarness::Snapshot() const {
  FolderSnapshot snapshot = FolderSnapshot::Take(folder_.path());
  if (root_elsewhere_) {
    for (const auto& [path, content] : FolderSnapshot::Take(output_root_).items) {
      // Rekeyed, "a.bin" becomes "in/hostile/a.bin", so expectations hold wherever the root lies.
      snapshot.items[InOutput(path)] = content;
    }
  }
  return snapshot;
}

std::string UnpackHarness::OutputPath(const std::string& resolved_name) const {
  std::string path = output_root_ + resolved_name;
  for (char& c : path) {
    if (c == '/') c = platform::PathSeparator();
  }
  return path;
}

UnpackOutcome UnpackHarness::Run(const std::string& archive_bytes, const NameResolver& resolve,
                                 std::function<void(int)> on_pause) {
  return Observe(archive_bytes, [&](UnpackOutcome& outcome) {
    outcome.view.on_pause = std::move(on_pause);
    // Only Failure becomes an outcome; other exceptions reach the test. The output object is
    // destroyed on leaving this block, before the second snapshot.
    try {
      DirectOutput output(output_root_);
      RunUnpack(FileToUnpack(archive_path_), outcome.view, resolve, output);
    } catch (const Failure& failure) {
      outcome.failure = failure.what();
    }
  });
}

UnpackOutcome UnpackHarness::Observe(const std::string& archive_bytes,
                                     const std::function<void(UnpackOutcome&)>& act) {
  folder_.Write("in/hostile.zond", archive_bytes);
  const FolderSnapshot before = Snapshot();
  UnpackOutcome outcome;
  act(outcome);
  const FolderSnapshot after = Snapshot();
  for (const auto& [path, content] : after.items) {
    // The run opens the archive only for reading; a test may shrink it meanwhile.
    if (path == "in/hostile.zond") continue;
    const auto old = before.items.find(path);
    // A file rewritten with identical bytes counts as unchanged and is not reported.
    if (old == before.items.end() || old->second != content) outcome.written[path] = content;
  }
  for (const auto& [path, content] : before.items) {
    if (!after.items.count(path)) outcome.gone += path + "\n";
  }
  return outcome;
}

NameResolver ResolverOf(std::vector<std::pair<uint32_t, std::string>> names) {
  // The closure owns the table, so the resolver may outlive this call. For a duplicate hash the
  // first entry wins.
  return [names = std::move(names)](uint32_t hash) {
    for (const auto& [h, name] : names) {
      if (h == hash) return name;
    }
    return UnknownName(hash);
  };
}

}  // namespace zond::testing
