// UTF-16 name lists to UTF-8: one decoding loop, run twice (the length, then the bytes).
#include "namebase/utf16_text.h"

#include <cstdint>

#include "platform/work_pauses.h"

namespace zond {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Calls put(code point) for each character of the UTF-16 text after its mark, up to U+0000.
template <typename Put>
void DecodeUtf16(std::string_view bytes, Utf16Order order, Put put) {
  const auto unit_at = [&](size_t at) -> uint32_t {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return order == Utf16Order::kLittleEndian ? first | (second << 8) : (first << 8) | second;
  };
  platform::PacedSteps steps;
  size_t at = 2;  // after the byte-order mark
  for (; at + 1 < bytes.size(); at += 2, steps.Step()) {
    const uint32_t unit = unit_at(at);
    if (unit == 0) return;
    if (unit < 0xD800 || unit > 0xDFFF) {
      put(unit);
    } else if (unit <= 0xDBFF && at + 3 < bytes.size() && unit_at(at + 2) >= 0xDC00 &&
               unit_at(at + 2) <= 0xDFFF) {
      put(0x10000 + ((unit - 0xD800) << 10) + (unit_at(at + 2) - 0xDC00));
      at += 2;
    } else {
      put(kReplacement);  // a surrogate without its other half
    }
  }
  if (at < bytes.size()) put(kReplacement);  // half a code unit at the end
}

size_t Utf8Length(uint32_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

void AppendUtf8(uint32_t code, platform::LargeBytes& text) {
  const auto byte = [](uint32_t value) { return static_cast<char>(value); };
  const size_t length = Utf8Length(code);
  if (length == 1) return text.push_back(byte(code));
  static constexpr uint32_t kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  text.push_back(byte(kLead[length] | (code >> (6 * (length - 1)))));
  for (size_t k = length - 1; k-- > 0;) text.push_back(byte(0x80 | ((code >> (6 * k)) & 0x3F)));
}

}  // namespace

Utf16Order Utf16ByteOrderOf(std::string_view bytes) {
  if (bytes.substr(0, 2) == "\xFF\xFE") return Utf16Order::kLittleEndian;
  if (bytes.substr(0, 2) == "\xFE\xFF") return Utf16Order::kBigEndian;
  return Utf16Order::kNone;
}

platform::LargeBytes Utf16ToUtf8(std::string_view bytes, Utf16Order order) {
  size_t length = 0;
  DecodeUtf16(bytes, order, [&length](uint32_t code) { length += Utf8Length(code); });
  platform::LargeBytes text;
  text.reserve(length);  // filled within its size: never cleared or copied in one go
  DecodeUtf16(bytes, order, [&text](uint32_t code) { AppendUtf8(code, text); });
  return text;
}

}  // namespace zond
