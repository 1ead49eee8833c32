// NameBase: the lines of the name base and the index from hash to the lowest line holding it.
#include "namebase/name_base.h"

#include <algorithm>
#include <cctype>

#include "namebase/hash_name.h"
#include "namebase/split_lines.h"
#include "namebase/utf16_text.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/work_pauses.h"

namespace zond {

namespace {

std::string_view ViewOf(const platform::LargeBytes& bytes) { return {bytes.data(), bytes.size()}; }

}  // namespace

NameBase::NameBase(const std::vector<std::string>& lines, const std::function<void()>& pause) {
  std::optional<platform::WorkPauses> pausing;
  if (pause) pausing.emplace(pause);
  size_t total = 0;
  for (const std::string& line : lines) total += line.size();
  text_.reserve(total);
  lines_.reserve(lines.size());
  for (const std::string& line : lines) {  // each exactly as given
    // Taken before the append, text_.size() is where this line starts: "ab", "", "c" give {0,2},
    // {2,0}, {2,1}.
    lines_.push_back({text_.size(), line.size()});
    text_.insert(text_.end(), line.begin(), line.end());
  }
  Index();
  if (pause) pause();
}

NameBase NameBase::FromFileBytes(platform::LargeBytes file_bytes, const std::function<void()>& pause) {
  std::optional<platform::WorkPauses> pausing;
  if (pause) pausing.emplace(pause);
  NameBase base;
  const Utf16Order order = Utf16ByteOrderOf(ViewOf(file_bytes));
  if (order == Utf16Order::kNone) {
    base.text_ = std::move(file_bytes);
    // The mark stays in text_ and only the view skips it, so nothing is copied.
    base.SplitText(AfterUtf8ByteOrderMark(ViewOf(base.text_)));
  } else {
    base.text_ = Utf16ToUtf8(ViewOf(file_bytes), order);
    platform::LargeBytes().swap(file_bytes);  // given back before the build, in pieces
    base.SplitText(ViewOf(base.text_));
  }
  base.Index();
  // One call at the end in any case, so even a build too short for a timed pause reports once.
  if (pause) pause();
  return base;
}

// Counts the lines first, so that the table is sized once and never copied while it grows.
void NameBase::SplitText(std::string_view text) {
  // Spans count from the start of text_, but `text` may begin later: behind a three-byte UTF-8
  // mark begin is 3, and a first line "a.txt" becomes {3,5}. `text` must point into text_.
  const size_t begin = static_cast<size_t>(text.data() - text_.data());
  size_t count = 0;
  ForEachLine(text, [&count](size_t, size_t) { ++count; });
  lines_.reserve(count);
  ForEachLine(text, [&](size_t offset, size_t size) { lines_.push_back({begin + offset, size}); });
}

void NameBase::Index() {
  // Empty lines are counted too, so the table has room for at least as many insertions as follow.
  index_.Reserve(lines_.size());
  platform::PacedSteps steps;
  for (size_t k = 0; k < lines_.size(); ++k) {
    // Without this check an empty line would answer for the hash of a bare ".\". Going up through
    // k makes the lowest line win; record_count_ also counts repeats that Insert drops.
    if (lines_[k].size != 0) {
      index_.Insert(HashName(Line(k)), static_cast<uint32_t>(k));
      ++record_count_;
    }
    steps.Step();
  }
}

std::string_view NameBase::Line(size_t index) const {
  if (index >= lines_.size()) {
    throw Failure("List index out of bounds (" + std::to_string(index) + ")");
  }
  return {text_.data() + lines_[index].offset, lines_[index].size};
}

// Compares hashes only, so a different name with the same hash gets this line too.
std::optional<size_t> NameBase::Find(uint32_t hash) const {
  const std::optional<uint32_t> line = index_.Find(hash);
  if (!line) return std::nullopt;
  return *line;
}

std::string NameBase::ResolveEntryName(uint32_t hash) const {
  const std::optional<size_t> line = Find(hash);
  return line ? std::string(Line(*line)) : UnknownName(hash);
}

namespace {
constexpr char kUnknownPrefix[] = "__Unknown/";
}  // namespace

std::string UnknownName(uint32_t hash) { return kUnknownPrefix + Hex8(hash); }

std::optional<uint32_t> ParseUnknownName(const std::string& name) {
  const std::string prefix = kUnknownPrefix;
  // The exact length comes first, so the substr below always holds eight characters.
  if (name.size() != prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0) return {};
  const std::string digits = name.substr(prefix.size());
  // stoul alone would accept blanks, a sign or "0x" and stop at the first bad character. Eight
  // checked digits cannot make it throw and fit 32 bits: "0000001F" gives 31.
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
  platform::LargeBytes file_bytes(bytes.begin(), bytes.end());
  // Swapping frees the string's buffer, which clear() may keep, so the text is not held twice
  // during the build.
  std::string().swap(bytes);
  return NameBase::FromFileBytes(std::move(file_bytes), pause);
}

NameBase LoadNameBaseFile(const std::string& path, const std::function<void()>& pause) {
  // A file of millions of lines takes a while to read: the pause comes between its pieces too.
  return NameBase::FromFileBytes(platform::ReadLargeFile(path, pause), pause);
}

}  // namespace zond
