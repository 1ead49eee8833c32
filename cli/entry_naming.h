// The names that list and unpack give entries: the name base's line, or __Unknown/HEX8,
// followed with --guess-ext by the extension that the entry's content signature gives.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "archive/format/byte_source.h"
#include "archive/format/record_table.h"
#include "namebase/name_base.h"

namespace zond::cli {

class EntryNaming {
 public:
  // With guess_ext the heads of the unknown entries are read now, on `workers` threads.
  EntryNaming(const NameBase& names, const ByteSource& archive, const RecordTable& table,
              bool guess_ext, unsigned workers);
  std::string operator()(uint32_t hash) const;
  bool Named(uint32_t hash) const { return names_.Find(hash).has_value(); }

 private:
  const NameBase& names_;
  std::unordered_map<uint32_t, std::string> extensions_;
};

}  // namespace zond::cli
