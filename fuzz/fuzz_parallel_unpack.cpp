// Fuzz target: the command line's parallel unpacker against the unpack run, on an archive of
// arbitrary bytes, names from the fixed name base. Both unpack into folders of their own: the
// parallel unpacker must succeed exactly when the run does, report the same first failure,
// and leave the same files byte for byte, also after a failure (the entries before it). A third unpack with keep_going must
// write or report every entry: the counts add up to the table's.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "archive/format/byte_source.h"
#include "archive/output/direct_output.h"
#include "archive/unpack/parallel_unpack.h"
#include "archive/unpack/window_unpack.h"
#include "fuzz/fuzz_names.h"
#include "fuzz/output_budget.h"
#include "fuzz/finding.h"
#include "namebase/name_base.h"
#include "platform/failure.h"
#include "platform/testing/test_folder.h"

namespace {

using zond::fuzzing::Abort;

class NullView : public zond::UnpackView {
 public:
  void ClearRows() override {}
  void SetCaption(const std::string&) override {}
  void SetStatus(const std::string&) override {}
  void AppendRow(const zond::EntryRow&) override {}
  void ShowMessage(const std::string&, const std::string&, zond::BoxIcon) override {}
  void ProcessMessages() override {}
};

// Relative path -> content of every regular file below the folder.
std::map<std::string, std::string> Tree(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    files[std::filesystem::relative(entry.path(), folder).string()] =
        zond::testing::ReadFileBytes(entry.path().string());
  }
  return files;
}

// The message with the parallel unpacker's output folder named as the run's.
std::string AsRunMessage(std::string message, const std::string& parallel_root,
                         const std::string& run_root) {
  for (size_t at = message.find(parallel_root); at != std::string::npos;
       at = message.find(parallel_root, at + run_root.size())) {
    message.replace(at, parallel_root.size(), run_root);
  }
  return message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const zond::testing::TestFolder scratch(zond::testing::MemoryFileSystemFolder());
  static const zond::NameBase names(zond::fuzzing::FuzzNameLines());
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const zond::MemorySource archive(bytes);
  const zond::RecordTable table = zond::ReadRecordTable(archive);
  if (!table.accepted) return 0;
  if (!zond::fuzzing::WithinWorkBudget(table, size, zond::fuzzing::kQuickWorkBudget)) return 0;

  scratch.Clear();
  const std::string path = scratch.Write("in.zond", bytes);
  const std::string run_root = scratch / "run/";
  const std::string parallel_root = scratch / "parallel/";
  const zond::NameResolver resolve = [](uint32_t hash) { return names.ResolveEntryName(hash); };

  NullView view;
  std::string run_failure;
  try {
    zond::DirectOutput output(run_root);
    zond::RunUnpack(zond::FileToUnpack(path), view, resolve, output);
  } catch (const zond::Failure&) {
    // With its reason, as the parallel unpacker reports it for the command line.
    run_failure = zond::FailureTextWithReason(std::current_exception());
  }
  zond::ParallelUnpackOptions options;
  options.make_output = [&parallel_root] {
    return std::make_unique<zond::DirectOutput>(parallel_root);
  };
  options.workers = 2;
  const zond::UnpackResult result = zond::ParallelUnpack(archive, table, resolve, options);

  if (run_failure.empty() != result.failures.empty()) {
    Abort(run_failure.empty() ? "only the parallel unpacker failed: " +
                                                   result.failures.front().message
                                             : "only the unpack run failed: " + run_failure);
  }
  if (!run_failure.empty()) {
    const std::string parallel_failure =
        AsRunMessage(result.failures.front().message, parallel_root, run_root);
    if (parallel_failure != run_failure) {
      Abort("first failures differ: \"" + run_failure + "\" and \"" +
                           parallel_failure + "\"");
    }
  }
  if (Tree(run_root) != Tree(parallel_root)) {
    Abort("the parallel unpacker wrote other files");
  }

  const std::string keep_going_root = scratch / "keep-going/";
  options.make_output = [&keep_going_root] {
    return std::make_unique<zond::DirectOutput>(keep_going_root);
  };
  options.keep_going = true;
  const zond::UnpackResult all = zond::ParallelUnpack(archive, table, resolve, options);
  // A short table's one failure stands for its first missing record; the records after it
  // cannot be read at all.
  const size_t readable = table.records.size() + (table.short_at ? 1 : 0);
  if (all.written + all.failures.size() != readable) {
    Abort("with keep_going " + std::to_string(all.written) + " written and " +
                         std::to_string(all.failures.size()) + " failed of " +
                         std::to_string(readable));
  }
  return 0;
}
