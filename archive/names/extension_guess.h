// --guess-ext: the extension that an unknown entry's content signature gives it
// (__Unknown/HEX8.dds), read from the first kSignatureHeadSize bytes of each entry only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "archive/format/byte_source.h"
#include "archive/format/record_table.h"

namespace zond {

// For each hash that `unknown` selects, the extension of its first entry in table order, when
// its content has a known signature; heads read on `workers` threads. An entry whose head
// cannot be read gets none (unpacking it reports the failure).
std::unordered_map<uint32_t, std::string> GuessUnknownExtensions(
    const ByteSource& archive, const RecordTable& table,
    const std::function<bool(uint32_t hash)>& unknown, unsigned workers);

}  // namespace zond
