// NameBase: the lines of the name base and the index from hash to the lowest line holding it.
#include "namebase/name_base.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "namebase/hash_name.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace zond {
namespace {

// How often the build looks at the clock, and how long it works between two pauses: well
// inside the 50 ms the caller is promised, and cheap next to hashing the lines.
constexpr size_t kStepsPerClockCheck = 4096;
constexpr auto kWorkBetweenPauses = std::chrono::milliseconds(20);

// Calls `pause` (if any) on the building thread once kWorkBetweenPauses have passed since the
// last call, looking at the clock every kStepsPerClockCheck steps of work.
class Pacer {
 public:
  explicit Pacer(const std::function<void()>& pause) : pause_(pause), last_(Clock::now()) {}
  void Step() {
    if (!pause_ || ++steps_ % kStepsPerClockCheck != 0) return;
    if (Clock::now() - last_ < kWorkBetweenPauses) return;
    pause_();
    last_ = Clock::now();
  }

 private:
  using Clock = std::chrono::steady_clock;
  const std::function<void()>& pause_;
  Clock::time_point last_;
  size_t steps_ = 0;
};

}  // namespace

NameBase::NameBase(std::vector<std::string> lines, const std::function<void()>& pause)
    : lines_(std::move(lines)) {
  Pacer pacer(pause);
  index_.Reserve(lines_.size());
  for (size_t k = 0; k < lines_.size(); ++k) {
    if (!lines_[k].empty()) {
      index_.Insert(HashName(lines_[k]), static_cast<uint32_t>(k));
      ++record_count_;
    }
    pacer.Step();
  }
  if (pause) pause();
}

const std::string& NameBase::Line(size_t index) const {
  if (index >= lines_.size()) {
    throw Failure("List index out of bounds (" + std::to_string(index) + ")");
  }
  return lines_[index];
}

std::optional<size_t> NameBase::Find(uint32_t hash) const {
  const std::optional<uint32_t> line = index_.Find(hash);
  if (!line) return std::nullopt;
  return *line;
}

std::string NameBase::ResolveEntryName(uint32_t hash) const {
  const std::optional<size_t> line = Find(hash);
  return line ? Line(*line) : UnknownName(hash);
}

namespace {
constexpr char kUnknownPrefix[] = "__Unknown/";
}  // namespace

std::string UnknownName(uint32_t hash) { return kUnknownPrefix + Hex8(hash); }

std::optional<uint32_t> ParseUnknownName(const std::string& name) {
  const std::string prefix = kUnknownPrefix;
  if (name.size() != prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0) return {};
  const std::string digits = name.substr(prefix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); }))
    return {};
  return static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
}

std::string DefaultNameBasePath() {
  const char separator = platform::PathSeparator();
  return platform::ExecutableFolder() + "Projects" + separator + "FileNames.list";
}

std::vector<std::string> NameBaseLines(std::string_view bytes) { return SplitLines(bytes); }

NameBase ParseNameBase(std::string bytes, const std::function<void()>& pause) {
  std::vector<std::string> lines = NameBaseLines(bytes);
  // The bytes are dropped once split, before the build starts.
  std::string().swap(bytes);
  return NameBase(std::move(lines), pause);
}

NameBase LoadNameBaseFile(const std::string& path, const std::function<void()>& pause) {
  return ParseNameBase(platform::ReadWholeFile(path), pause);
}

}  // namespace zond
