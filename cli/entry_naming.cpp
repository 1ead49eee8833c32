/*
 * Turns an entry's hash into the name shown for it, using extensions worked out once during
 * construction so that later lookups read no archive data.
 */
#include "cli/entry_naming.h"

#include "archive/names/extension_guess.h"

namespace zond::cli {

// The name base is kept by reference and must outlive this object.
EntryNaming::EntryNaming(const NameBase& names, const ByteSource& archive,
                         const RecordTable& table, bool guess_ext, unsigned workers)
    : names_(names) {
  if (guess_ext) {
    extensions_ = GuessUnknownExtensions(
        archive, table, [&names](uint32_t hash) { return !names.Find(hash); }, workers);
  }
}

std::string EntryNaming::operator()(uint32_t hash) const {
  if (const std::optional<size_t> line = names_.Find(hash)) return std::string(names_.Line(*line));
  std::string name = UnknownName(hash);
  // Without guess_ext the map is empty and the placeholder stays bare.
  const auto ext = extensions_.find(hash);
  if (ext != extensions_.end()) name += ext->second;
  return name;
}

}  // namespace zond::cli
