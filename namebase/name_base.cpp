// NameBase: the lines of the name base and the index from hash to the lowest line holding it.
// The index is a sorted array rather than a hash map: a million lines then cost two arrays
// instead of a million nodes to build and to free.
#include "namebase/name_base.h"

#include <algorithm>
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

uint32_t HashOf(uint64_t pair) { return static_cast<uint32_t>(pair >> 32); }

// Sorts the pairs by hash, stably (least significant byte first, one byte per pass), so
// that the pairs of one hash keep their ascending line order.
void SortByHash(std::vector<uint64_t>& pairs, Pacer& pacer) {
  std::vector<uint64_t> sorted(pairs.size());
  for (int shift = 32; shift < 64; shift += 8) {
    size_t start[257] = {};
    for (uint64_t pair : pairs) ++start[((pair >> shift) & 0xFF) + 1];
    for (size_t b = 1; b <= 256; ++b) start[b] += start[b - 1];
    for (uint64_t pair : pairs) {
      sorted[start[(pair >> shift) & 0xFF]++] = pair;
      pacer.Step();
    }
    pairs.swap(sorted);
  }
}

}  // namespace

NameBase::NameBase(std::vector<std::string> lines, const std::function<void()>& pause)
    : lines_(std::move(lines)) {
  Pacer pacer(pause);
  index_.reserve(lines_.size());
  for (size_t k = 0; k < lines_.size(); ++k) {
    if (!lines_[k].empty()) {
      index_.push_back(uint64_t{HashName(lines_[k])} << 32 | k);
      ++record_count_;
    }
    pacer.Step();
  }
  SortByHash(index_, pacer);
  // The first pair of each hash is its lowest line, the one that wins.
  index_.erase(std::unique(index_.begin(), index_.end(),
                           [](uint64_t a, uint64_t b) { return HashOf(a) == HashOf(b); }),
               index_.end());
  index_.shrink_to_fit();
  if (pause) pause();
}

const std::string& NameBase::Line(size_t index) const {
  if (index >= lines_.size()) {
    throw Failure("List index out of bounds (" + std::to_string(index) + ")");
  }
  return lines_[index];
}

std::optional<size_t> NameBase::Find(uint32_t hash) const {
  const auto found = std::lower_bound(index_.begin(), index_.end(), uint64_t{hash} << 32);
  if (found == index_.end() || HashOf(*found) != hash) return std::nullopt;
  return static_cast<size_t>(*found & 0xFFFFFFFFu);
}

std::string NameBase::ResolveEntryName(uint32_t hash) const {
  const std::optional<size_t> line = Find(hash);
  return line ? Line(*line) : UnknownName(hash);
}

std::string UnknownName(uint32_t hash) { return "__Unknown/" + Hex8(hash); }

std::string DefaultNameBasePath() {
  const char separator = platform::PathSeparator();
  return platform::ExecutableFolder() + "Projects" + separator + "FileNames.list";
}

NameBase LoadNameBaseFile(const std::string& path, const std::function<void()>& pause) {
  // The file's bytes are dropped once split, before the build starts.
  std::vector<std::string> lines = SplitLines(platform::ReadWholeFile(path));
  return NameBase(std::move(lines), pause);
}

}  // namespace zond
