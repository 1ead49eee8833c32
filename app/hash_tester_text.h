// What the name hash tester shows for a typed name (read from its box as UTF-16, here UTF-8),
// by the rule the window names entries by (a name that is UTF-8 is shown as UTF-8, any other
// through the system's code page):
//   - nothing typed: nothing;
//   - ASCII: the eight digits of its hash, as the design fixes it (every encoding agrees);
//   - other text: "HEX8 (UTF-8)", the hash of its UTF-8 bytes (what `zond pack` writes and a
//     UTF-8 name base holds), followed by " HEX8 (cpNNNN)", the hash of its bytes in the code
//     page, when the text fits the code page and those bytes give another hash and are no
//     UTF-8 (the window would show such bytes as other text).
#pragma once

#include <string>

#include "platform/text.h"

namespace zond {

// `code_page` writes the system's code page, named `code_page_name` ("cp1252").
std::string HashTesterText(const std::string& typed, const platform::TextEncoder& code_page,
                           const std::string& code_page_name);

}  // namespace zond
