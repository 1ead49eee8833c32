// What an entry's first bytes say it is: the table of known file signatures (DDS, PNG, JPEG,
// BMP, GIF, OGG, WAV, MP3, XML, ZIP, Lua bytecode) and the test for plain text. Used to give an
// unknown entry an extension (__Unknown/HEX8.dds) and to check that a name found for an entry
// agrees with its content. Only the head is looked at: kSignatureHeadSize bytes at most.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zond {

// The most bytes of an entry that GuessExtension and ContentAgreesWithExtension look at.
inline constexpr size_t kSignatureHeadSize = 4096;

// The extension (with its '.') that the content's signature gives, or "" when none does.
// `head` is the entry's first bytes (all of them when the entry is shorter than
// kSignatureHeadSize), `entry_size` the entry's full size: a multi-byte UTF-8 character cut
// off by the end of the head still counts as text. An empty entry has no extension.
std::string_view GuessExtension(std::string_view head, uint64_t entry_size);

// True when a name ending in `extension` (with its '.', any case) fits the content: the
// extension of a signature needs that signature (".jpg" and ".jpeg" alike); a text extension
// (.txt, .lua, .xml, .cfg, .ini, .json, ...) needs text, XML or, for .lua, Lua bytecode. An
// extension the table does not know never agrees, nor does an empty entry.
bool ContentAgreesWithExtension(std::string_view head, uint64_t entry_size,
                                std::string_view extension);
// The same test on what GuessExtension gave for the content.
bool ExtensionFitsGuess(std::string_view guessed, std::string_view extension);
// True when some content can agree with the extension (it is in the table).
bool IsCheckableExtension(std::string_view extension);
// Every extension of the table (lower case, with its '.'), once each.
std::vector<std::string_view> CheckableExtensions();

}  // namespace zond
