// HashName, the only caller of the DulmLib hash, and the eight-digit hexadecimal form.
#include "namebase/hash_name.h"

#include "dulmlib/kerrahash.h"

namespace zond {

uint32_t HashName(std::string_view name) {
  // One buffer per thread: a build hashes a million lines without a million allocations.
  thread_local std::string text;
  text.assign(".\\");
  text.append(name);
  return kerrahash(text.c_str());
}

std::string Hex8(uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = kDigits[value & 0xF];
  return digits;
}

}  // namespace zond
