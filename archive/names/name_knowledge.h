// What the known names teach about a game's naming: its folders (every folder of a known name
// and each folder above), the extensions used in each folder and in all, the separator it
// writes, and its roots: a string of the data that is a known name's tail after a leading
// part ("/scripts/util.lua" or "scripts/util" with "data/scripts/util.lua" known teaches the
// root "data/"). Learned again from all the names known at the start of each round.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zond {

class NameKnowledge {
 public:
  // `holds` says whether a string stands in the data (for the roots).
  void Learn(const std::vector<std::string_view>& names,
             const std::function<bool(std::string_view)>& holds);

  // '\\' when most known names are written with it, else '/'.
  char separator() const { return separator_; }
  // Every folder of a known name and every folder above it, sorted ("" is not one).
  const std::vector<std::string>& folders() const { return folders_; }
  // The roots learned from tails, each with its separator at the end, most supported first.
  const std::vector<std::string>& roots() const { return roots_; }
  // The extensions (with their '.') of the known names in `folder`, most used first; empty
  // for a folder that holds no known name.
  const std::vector<std::string>& ExtensionsIn(std::string_view folder) const;
  // What an extension-less name in `folder` may end in: the folder's own extensions, else
  // those of its nearest folder above that has any, else the most used ones overall.
  const std::vector<std::string>& ExtensionsFor(std::string_view folder) const;
  // The known names in `folder` (views of the names given to Learn).
  const std::vector<std::string_view>& NamesIn(std::string_view folder) const;
  // The folders that hold a known name directly, sorted.
  const std::vector<std::string>& named_folders() const { return named_folders_; }
  // Every known name's extension, most used first.
  const std::vector<std::string>& extensions() const { return top_extensions_; }

 private:
  struct Folder {
    std::vector<std::string> extensions;
    std::vector<std::string_view> names;
  };
  char separator_ = '/';
  std::vector<std::string> folders_;
  std::vector<std::string> named_folders_;
  std::vector<std::string> roots_;
  struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Folder, ViewHash, std::equal_to<>> by_folder_;
  std::vector<std::string> top_extensions_;
  std::vector<std::string> fallback_extensions_;
};

}  // namespace zond
