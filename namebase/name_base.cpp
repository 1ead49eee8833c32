// NameBase: the lines of the name base and the index from hash to the lowest line holding it.
#include "namebase/name_base.h"

#include <algorithm>
#include <cctype>

#include "namebase/hash_name.h"
#include "namebase/split_lines.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/work_pauses.h"

namespace zond {

NameBase::NameBase(std::vector<std::string> lines, const std::function<void()>& pause)
    : lines_(std::move(lines)) {
  std::optional<platform::WorkPauses> pausing;
  if (pause) pausing.emplace(pause);
  platform::PacedSteps steps;
  index_.Reserve(lines_.size());
  for (size_t k = 0; k < lines_.size(); ++k) {
    if (!lines_[k].empty()) {
      index_.Insert(HashName(lines_[k]), static_cast<uint32_t>(k));
      ++record_count_;
    }
    steps.Step();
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
  std::vector<std::string> lines = SplitLines(bytes, pause);
  // The bytes are dropped once split, before the build starts.
  std::string().swap(bytes);
  return NameBase(std::move(lines), pause);
}

NameBase LoadNameBaseFile(const std::string& path, const std::function<void()>& pause) {
  // A file of millions of lines takes a while to read: the pause comes between its pieces too.
  return ParseNameBase(platform::ReadWholeFile(path, pause), pause);
}

}  // namespace zond
