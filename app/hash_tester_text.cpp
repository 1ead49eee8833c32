/*
 * Builds the tester's line from the hash of the typed UTF-8 bytes and, where it differs, that of
 * the code page bytes.
 */
#include "app/hash_tester_text.h"

#include <optional>

#include "namebase/hash_name.h"

namespace zond {

std::string HashTesterText(const std::string& typed, const platform::TextEncoder& code_page,
                           const std::string& code_page_name) {
  if (typed.empty()) return {};
  const uint32_t hash = HashName(typed);
  if (!platform::HasNonAscii(typed)) return Hex8(hash);
  std::string text = Hex8(hash) + " (UTF-8)";
  // Holds nothing when the code page cannot write the text.
  const std::optional<std::string> bytes = code_page.FromUtf8(typed);
  if (bytes && !platform::IsUtf8(*bytes) && HashName(*bytes) != hash) {
    text += " " + Hex8(HashName(*bytes)) + " (" + code_page_name + ")";
  }
  return text;
}

}  // namespace zond
