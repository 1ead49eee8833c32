// Name lists saved as UTF-16 (what Notepad's "Unicode" and "Unicode big endian" write), told
// by their byte-order mark, read as the UTF-8 text that the rest of the program works in: the
// hash of a name from such a list is the hash of its UTF-8 bytes. A list without the mark is
// taken byte for byte, as before.
#pragma once

#include <string_view>

#include "platform/large_memory.h"

namespace zond {

enum class Utf16Order { kNone, kLittleEndian, kBigEndian };

// kLittleEndian for bytes that start FF FE, kBigEndian for FE FF, else kNone.
Utf16Order Utf16ByteOrderOf(std::string_view bytes);

// The UTF-8 text of UTF-16 bytes after their byte-order mark (REQUIRES: `order` is theirs, not
// kNone). U+0000 ends the text, as a NUL byte ends a UTF-8 list; an unpaired surrogate and an
// odd last byte each become U+FFFD. Long work: PacedSteps between the code units, and the
// result is sized before it is filled (no growth in between).
platform::LargeBytes Utf16ToUtf8(std::string_view bytes, Utf16Order order);

}  // namespace zond
