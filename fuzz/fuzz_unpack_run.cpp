// Fuzz target: the whole unpack run over an archive of arbitrary bytes, written to a file in a
// private folder and unpacked into a folder beside it, names resolved by a small fixed name
// base. A failure of the run is an expected outcome; what must never happen is a crash, a
// sanitizer report, a file outside the output folder or a temporary file left behind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "archive/unpack_run.h"
#include "fuzz/fuzz_names.h"
#include "fuzz/scratch_folder.h"
#include "namebase/name_base.h"
#include "platform/failure.h"

namespace {

using zond::fuzzing::ScratchFolder;

// Inflation turns at most about 1032 bytes of output out of one packed byte, and entries may
// share their data, so a small archive can ask for terabytes. Such a run is legitimate but
// useless here: once the entries shown could write more than kOutputBudget, the view stops
// the run, so a timeout is always a real hang.
constexpr uint64_t kOutputBudget = uint64_t{256} << 20;
constexpr uint64_t kMaxInflationRatio = 1100;

struct StopRun {};

class BudgetView : public zond::UnpackView {
 public:
  explicit BudgetView(uint64_t archive_size) : archive_size_(archive_size) {}
  void ClearRows() override {}
  void SetCaption(const std::string&) override {}
  void SetStatus(const std::string&) override {}
  void AppendRow(const zond::EntryRow& row) override {
    const uint64_t size = std::stoull(row.size);
    const uint64_t zsize = std::stoull(row.zsize);
    // Data that the archive does not hold fails before anything is written.
    const uint64_t held = std::min(zsize, archive_size_);
    spent_ += size == zsize ? held : std::min(size, (held + 1) * kMaxInflationRatio);
    if (spent_ > kOutputBudget) throw StopRun{};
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
      ScratchFolder::Abort("the run wrote outside its output folder: " + entry.path().string());
    }
  }
}

// Every file that a run leaves is complete: temporary files of unfinished entries are gone.
void CheckNoTemporaryFiles(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder)) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(".~zond", 0) == 0) {
      ScratchFolder::Abort("a temporary file was left behind: " + entry.path().string());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScratchFolder scratch;
  static const zond::NameBase names(zond::fuzzing::FuzzNameLines());
  scratch.Clear();
  std::filesystem::create_directory(scratch.Path(kBox));
  const std::string archive = scratch.Write(kArchive, data, size);

  BudgetView view(size);
  const zond::NameResolver resolve = [](uint32_t hash) { return names.ResolveEntryName(hash); };
  try {
    zond::RunUnpack(archive, view, resolve, scratch.Path(kOutput));
  } catch (const zond::Failure&) {
    // An archive that cannot be unpacked whole ends the run with its message: expected.
  } catch (const StopRun&) {
  }

  CheckOnlyChildren(scratch.path(), {kBox});
  CheckOnlyChildren(scratch.Path(kBox), {"in.zond", "out"});
  CheckNoTemporaryFiles(scratch.Path(kOutput));
  return 0;
}
