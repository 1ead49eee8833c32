// The encoding checks that are the same on every system.
#include "platform/text.h"

#include <cstdint>
#include <string>

namespace zond::platform {

std::string WithoutNul(std::string text) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
  // Resumes behind the three bytes just written: "a\0b" grows from 3 to 5 bytes, and the search
  // goes on at 'b', index 4.
  for (size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 3)) {
    text.replace(at, 1, kReplacement);
  }
  return text;
}

bool HasNonAscii(std::string_view text) {
  for (const char c : text) {
    // Where char is signed, 0xE9 is negative and would never compare as 0x80 or above without the
    // cast.
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint32_t code = 0, least = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0x80 to 0xBF are continuations, so none
    // of them may lead.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07, least = 0x10000;
    else return false;
    if (text.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // E0 80 AF decodes to 0x2F, below the 0x800 that three bytes must reach, so it is refused as
    // overlong.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace zond::platform
