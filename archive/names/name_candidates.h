// The names that a path-like string found in an entry's data stands for: itself (verbatim),
// a small fixed set of variants (the other separator, lower case), and names built from parts
// (the string without its leading folders, a file name in a known folder, a relative path in
// the folder of the entry that holds it). Pure functions of strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zond {

// The name with A-Z made a-z, every other byte as it is.
std::string LowerAscii(std::string_view name);

// True for a name no harvest may take: one that unpacking would refuse ("Unsafe file name"),
// or that a name list cannot hold as one line (a CR or LF in it).
bool RefusedName(const std::string& name);

// From the last '.' of the last component on ("" when there is none).
std::string_view NameExtension(std::string_view name);
// Up to the last separator, without it ("" for a name in no folder).
std::string_view FolderOf(std::string_view name);
// After the last separator.
std::string_view FileNameOf(std::string_view name);

// Every '\\' made '/', every '/' made '\\', then the lower case of the name and of those two;
// then the same six of the name with each run of separators made one (a path written with
// escaped backslashes): the distinct ones that differ from the name, in that order.
std::vector<std::string> NameVariants(std::string_view name);

// The name with one, two, ... leading folders dropped ("a/b/c.txt": "b/c.txt", "c.txt").
std::vector<std::string_view> NameSuffixes(std::string_view name);

// `name` in `folder` (joined with the folder's own separator, '/' when it has none), after
// going up one folder per `up`; nothing when that leaves the top.
std::optional<std::string> InFolder(std::string_view folder, std::string_view name, unsigned up = 0);

}  // namespace zond
