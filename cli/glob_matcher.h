// Glob patterns over '/'-separated entry names: `*` and `?` match within one folder, `**`
// crosses folders (and `**/` also matches no folder at all); `[abc]`, `[a-z]` and `[!abc]`
// (or `[^abc]`) match one character of a class, never '/' (a '[' without its ']' is an
// ordinary character); every other character matches itself, case and all. Used by
// `zond unpack --include/--exclude` and the entry selections of the command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zond::cli {

bool GlobMatches(std::string_view pattern, std::string_view name);

// An entry is selected when it matches one of the includes (or there are none) and none of
// the excludes.
class EntryFilter {
 public:
  EntryFilter(std::vector<std::string> includes, std::vector<std::string> excludes)
      : includes_(std::move(includes)), excludes_(std::move(excludes)) {}
  bool Selects(std::string_view name) const;
  // The same; sets the flag (one per include) of every include that the name matches, also
  // when an exclude then drops it.
  bool Selects(std::string_view name, std::vector<bool>& matched_includes) const;
  const std::vector<std::string>& includes() const { return includes_; }

 private:
  std::vector<std::string> includes_;
  std::vector<std::string> excludes_;
};

}  // namespace zond::cli
