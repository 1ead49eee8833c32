// Fuzz target: the whole unpack run over an archive of arbitrary bytes, written to a file in a
// private folder and unpacked into a folder beside it, names resolved by a small fixed name
// base. A failure of the run is an expected outcome; what must never happen is a crash, a
// sanitizer report, a file outside the output folder or a temporary file left behind.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "archive/output/direct_output.h"
#include "archive/unpack/window_unpack.h"
#include "fuzz/finding.h"
#include "fuzz/fuzz_names.h"
#include "fuzz/output_budget.h"
#include "namebase/name_base.h"
#include "platform/failure.h"
#include "platform/testing/test_folder.h"

namespace {

using zond::fuzzing::Abort;

struct StopRun {};

// Stops the run once the entries shown could take more work than the budget
// (fuzz/output_budget.h).
class BudgetView : public zond::UnpackView {
 public:
  explicit BudgetView(uint64_t archive_size) : archive_size_(archive_size) {}
  void ClearRows() override {}
  void SetCaption(const std::string&) override {}
  void SetStatus(const std::string&) override {}
  void AppendRow(const zond::EntryRow& row) override {
    spent_ += zond::fuzzing::EntryWorkBound(std::stoull(row.size), std::stoull(row.zsize),
                                              archive_size_);
    if (spent_ > zond::fuzzing::kWorkBudget) throw StopRun{};
  }
  void ShowMessage(const std::string&, const std::string&, zond::BoxIcon) override {}
  void ProcessMessages() override {}

 private:
  uint64_t archive_size_;
  uint64_t spent_ = 0;
};

// Two levels of folders above the output folder, so a name that climbs out one or two levels
// lands where the check below sees it: scratch/box/{in.zond, out/}.
constexpr char kBox[] = "box";
constexpr char kArchive[] = "box/in.zond";
constexpr char kOutput[] = "box/out/";

void CheckOnlyChildren(const std::filesystem::path& folder, const std::set<std::string>& allowed) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (allowed.count(name) == 0) {
      Abort("the run wrote outside its output folder: " + entry.path().string());
    }
  }
}

// Every file that a run leaves is complete: temporary files of unfinished entries are gone.
void CheckNoTemporaryFiles(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder)) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(".~zond", 0) == 0) {
      Abort("a temporary file was left behind: " + entry.path().string());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const zond::testing::TestFolder scratch(zond::testing::MemoryFileSystemFolder());
  static const zond::NameBase names(zond::fuzzing::FuzzNameLines());
  scratch.Clear();
  std::filesystem::create_directory(scratch / kBox);
  const std::string archive = scratch.Write(kArchive,
                                            std::string(reinterpret_cast<const char*>(data), size));

  BudgetView view(size);
  const zond::NameResolver resolve = [](uint32_t hash) { return names.ResolveEntryName(hash); };
  try {
    zond::DirectOutput output(scratch / kOutput);
    zond::RunUnpack(zond::FileToUnpack(archive), view, resolve, output);
  } catch (const zond::Failure&) {
    // An archive that cannot be unpacked whole ends the run with its message: expected.
  } catch (const StopRun&) {
  }

  CheckOnlyChildren(scratch.path(), {kBox});
  CheckOnlyChildren(scratch / kBox, {"in.zond", "out"});
  CheckNoTemporaryFiles(scratch / kOutput);
  return 0;
}
