/*
 * Names temporary files after the process that makes them, removes the registered ones when that
 * process ends, and sweeps a folder of those whose owner no longer runs. Each TemporaryFileStep
 * holds a shared lock that RemoveAllTemporaryFiles takes exclusively and keeps, so removal waits
 * for the steps in progress and no later one gets through.
 */
#include "platform/temporary_files.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "platform/files.h"
#include "platform/fs_path.h"

namespace zond::platform {
namespace {

constexpr char kSuffix[] = ".tmp";

struct Registry {
  std::shared_mutex steps;  // shared by each step, taken for good by RemoveAllTemporaryFiles
  std::atomic<bool> ending{false};  // no new step may begin (a waiting writer may not win)
  std::mutex files_mutex;
  std::unordered_set<std::string> files;
  std::mutex swept_mutex;
  std::unordered_set<std::string> swept;
};

// Never destroyed: an interrupt may come while static objects are being torn down.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
         text.size() <= 19;
}

}  // namespace

// The folder is put in front as it stands, so it must be empty or end with a separator. The atomic
// counter gives threads different names.
std::string NewTemporaryPath(const std::string& folder) {
  static std::atomic<unsigned long> counter{0};
  return folder + kTemporaryNamePrefix + std::to_string(CurrentProcessId()) + "-" +
         std::to_string(counter.fetch_add(1)) + kSuffix;
}

std::optional<unsigned long> TemporaryFileOwner(const std::string& name) {
  const std::string prefix = kTemporaryNamePrefix, suffix = kSuffix;
  // At least one character must remain between prefix and suffix.
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return std::nullopt;
  const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // A middle of "4321-7" gives owner 4321; "1-2-3" is refused, because "2-3" after the first dash
  // is not all digits.
  const size_t dash = middle.find('-');
  if (dash == std::string::npos || !AllDigits(middle.substr(0, dash)) ||
      !AllDigits(middle.substr(dash + 1)))
    return std::nullopt;
  return std::stoul(middle.substr(0, dash));
}

TemporaryFileStep::TemporaryFileStep() {
  Registry& r = TheRegistry();
  // Once the process is ending, the step waits for the end.
  while (r.ending.load()) std::this_thread::sleep_for(std::chrono::seconds(1));
  // A step that passed the check just before ending was set blocks here instead, once the
  // exclusive lock is held.
  r.steps.lock_shared();
}
TemporaryFileStep::~TemporaryFileStep() { TheRegistry().steps.unlock_shared(); }

void RegisterTemporaryFile(const std::string& path) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.files_mutex);
  r.files.insert(path);
}

void UnregisterTemporaryFile(const std::string& path) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.files_mutex);
  r.files.erase(path);
}

size_t RemoveAllTemporaryFiles() {
  Registry& r = TheRegistry();
  r.ending.store(true);
  // The calling thread must hold no TemporaryFileStep, or it would wait for itself.
  r.steps.lock();  // kept: the process ends next
  std::lock_guard<std::mutex> lock(r.files_mutex);
  size_t removed = 0;
  for (const std::string& path : r.files) removed += RemoveFile(path);
  r.files.clear();
  return removed;
}

// True for the first call with a key only; keys are compared as text, so two spellings of one
// folder count as two.
bool FirstSweepOf(const std::string& folder_key) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.swept_mutex);
  return r.swept.insert(folder_key).second;
}

// An owner's id that another process has since been given makes the file look in use, and it
// stays.
bool IsStaleTemporaryFile(const std::string& file_name) {
  const std::optional<unsigned long> owner = TemporaryFileOwner(file_name);
  return owner && *owner != CurrentProcessId() && !ProcessIsRunning(*owner);
}

void RemoveStaleTemporaryFiles(const std::string& folder) {
  if (!FirstSweepOf(folder)) return;
  namespace fs = std::filesystem;
  // A folder that cannot be opened or read on ends the sweep quietly instead of throwing.
  std::error_code error;
  const fs::path where = folder.empty() ? fs::path(".") : FsPath(folder);
  for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
    if (!IsStaleTemporaryFile(PathText(it->path().filename()))) continue;
    std::error_code ignored;
    // symlink_status does not follow links, so a link or a folder with a matching name is left
    // alone.
    if (it->symlink_status(ignored).type() == fs::file_type::regular)
      RemoveFile(folder + PathText(it->path().filename()));
  }
}

}  // namespace zond::platform
