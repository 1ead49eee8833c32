/*
 * Splits a path-like name at either separator and builds other spellings and places of it, working
 * on nothing but the strings passed in. The last separator of either kind divides folder from file
 * name, and the extension is sought in the file name alone. The functions that return views point
 * into the caller's string, which has to outlive them.
 */
#include "archive/names/name_candidates.h"

#include <algorithm>

#include "archive/output/output_path.h"
#include "platform/failure.h"

namespace zond {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

size_t LastSeparator(std::string_view name) { return name.find_last_of("/\\"); }

std::string Replaced(std::string_view name, char from, char to) {
  std::string s(name);
  std::replace(s.begin(), s.end(), from, to);
  return s;
}

}  // namespace

std::string LowerAscii(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// CheckSafeName answers by throwing Failure, which becomes true here; an exception of another type
// goes on to the caller.
bool RefusedName(const std::string& name) {
  if (name.find_first_of("\r\n") != std::string::npos) return true;
  try {
    CheckSafeName(name);
    return false;
  } catch (const Failure&) {
    return true;
  }
}

std::string_view NameExtension(std::string_view name) {
  const std::string_view file = FileNameOf(name);
  const size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : file.substr(dot);
}

std::string_view FolderOf(std::string_view name) {
  const size_t sep = LastSeparator(name);
  return sep == std::string_view::npos ? std::string_view{} : name.substr(0, sep);
}

std::string_view FileNameOf(std::string_view name) {
  const size_t sep = LastSeparator(name);
  return sep == std::string_view::npos ? name : name.substr(sep + 1);
}

// Runs of separators made one: "a\\\\b" in source code is the path "a\\b".
std::string Collapsed(std::string_view name) {
  std::string s;
  for (char c : name) {
    // The first separator of a run is the one that stays: "a/\b" becomes "a/b".
    if (!(IsSeparator(c) && !s.empty() && IsSeparator(s.back()))) s.push_back(c);
  }
  return s;
}

std::vector<std::string> NameVariants(std::string_view name) {
  std::vector<std::string> variants;
  auto add = [&](std::string c) {
    // For "tex/wall.dds" only "tex\wall.dds" is left of the twelve spellings made.
    if (c != name && std::find(variants.begin(), variants.end(), c) == variants.end())
      variants.push_back(std::move(c));
  };
  const std::string collapsed = Collapsed(name);
  for (const std::string& base : {std::string(name), collapsed}) {
    const std::string lower = LowerAscii(base);
    for (const std::string& c : {base, Replaced(base, '\\', '/'), Replaced(base, '/', '\\'), lower,
                                 Replaced(lower, '\\', '/'), Replaced(lower, '/', '\\')})
      add(c);
  }
  return variants;
}

std::vector<std::string_view> NameSuffixes(std::string_view name) {
  std::vector<std::string_view> suffixes;
  for (size_t i = 0; i < name.size(); ++i) {
    // A run of separators starts one suffix and a separator at the end none: "a//b/" gives only
    // "b/".
    if (IsSeparator(name[i]) && i + 1 < name.size() && !IsSeparator(name[i + 1]))
      suffixes.push_back(name.substr(i + 1));
  }
  return suffixes;
}

std::optional<std::string> InFolder(std::string_view folder, std::string_view name, unsigned up) {
  for (; up > 0; --up) {
    // Tested before each step up, so a single folder can still be left for the top: "models" with
    // one step up gives the bare name, with two nothing.
    if (folder.empty()) return std::nullopt;
    folder = FolderOf(folder);
  }
  if (folder.empty()) return std::string(name);
  const size_t sep = LastSeparator(folder);
  const char separator = sep == std::string_view::npos ? '/' : folder[sep];
  std::string joined(folder);
  joined += separator;
  joined += name;
  return joined;
}

}  // namespace zond
