// Test-only: the bytes of a name list saved as UTF-16 with its byte-order mark, as Notepad saves
// "Unicode" (little-endian) and "Unicode big endian".
#pragma once

#include <string>
#include <string_view>

namespace zond::testing {

inline std::string Utf16Bytes(std::u16string_view text, bool big_endian = false) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

}  // namespace zond::testing
