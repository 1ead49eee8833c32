// Hashing of names through the DulmLib hash library, and the eight-digit form of a hash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zond {

// kerrahash of ".\" followed by the name, nothing else changed.
uint32_t HashName(std::string_view name);
// Exactly eight upper-case hexadecimal digits, zero-padded.
std::string Hex8(uint32_t value);

}  // namespace zond
