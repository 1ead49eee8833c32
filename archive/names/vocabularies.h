// Built-in vocabularies of the words that game files are named by in series: language and
// region codes (translations: de.po, fr.po, pt_BR.po), sides and directions, sizes, states
// of a control. A name that holds one member of a vocabulary as a token suggests the names
// with each other member in its place.
#pragma once

#include <string_view>
#include <vector>

namespace zond {

struct Vocabulary {
  std::string_view name;                  // "languages", "sides", ...
  std::vector<std::string_view> members;  // each once, lower case
};

const std::vector<Vocabulary>& BuiltInVocabularies();

}  // namespace zond
