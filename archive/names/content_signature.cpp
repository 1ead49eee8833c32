// The signature table and the plain-text test behind GuessExtension. One table: adding a
// format is one line here (and one in the test's table).
#include "archive/names/content_signature.h"

#include <algorithm>
#include <array>
#include <string>

#include "archive/names/name_candidates.h"

namespace zond {
namespace {

using namespace std::string_view_literals;

// A signature: `magic` at `at`, and optionally `magic2` at `at2` (RIFF ... WAVE).
struct Signature {
  std::string_view extension;
  std::string_view magic;
  size_t at = 0;
  std::string_view magic2 = {};
  size_t at2 = 0;
};

constexpr std::array kSignatures = {
    Signature{".dds", "DDS "sv},
    Signature{".png", "\x89PNG\r\n\x1A\n"sv},
    Signature{".jpg", "\xFF\xD8\xFF"sv},
    // "BM", then the file size, then four reserved bytes that are zero.
    Signature{".bmp", "BM"sv, 0, "\0\0\0\0"sv, 6},
    Signature{".gif", "GIF87a"sv},
    Signature{".gif", "GIF89a"sv},
    Signature{".ogg", "OggS"sv},
    Signature{".wav", "RIFF"sv, 0, "WAVE"sv, 8},
    Signature{".mp3", "ID3"sv},
    Signature{".xml", "<?xml"sv},
    Signature{".xml", "\xEF\xBB\xBF<?xml"sv},
    Signature{".zip", "PK\x03\x04"sv},
    Signature{".zip", "PK\x05\x06"sv},  // an empty archive
    Signature{".luac", "\x1BLua"sv},
};

// Extensions whose content is text (or XML); .lua may also be compiled.
constexpr std::array kTextExtensions = {
    ".txt"sv,  ".text"sv, ".log"sv, ".cfg"sv,    ".conf"sv, ".ini"sv,  ".json"sv, ".csv"sv,
    ".tsv"sv,  ".xml"sv,  ".htm"sv, ".html"sv,   ".css"sv,  ".js"sv,   ".lua"sv,  ".md"sv,
    ".yml"sv,  ".yaml"sv, ".fx"sv,  ".shader"sv, ".hlsl"sv, ".glsl"sv, ".vert"sv, ".frag"sv,
    ".mtl"sv,  ".srt"sv};

bool Matches(std::string_view head, const Signature& s) {
  if (head.substr(s.at, s.magic.size()) != s.magic) return false;
  return s.magic2.empty() || head.substr(std::min(s.at2, head.size()), s.magic2.size()) == s.magic2;
}

bool IsControlByte(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

// The length of the UTF-8 sequence that starts with `lead`, or 0 for a byte that cannot lead.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Valid UTF-8; a sequence cut off by the end of the head counts when `cut` allows it.
// (Overlong three- and four-byte forms are let through: the point is text, not validation.)
bool IsUtf8(std::string_view s, bool cut) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8Length(static_cast<unsigned char>(s[i]));
    if (n == 0) return false;
    if (i + n > s.size()) return cut;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// 8-bit text in the Windows code page: every byte but the five it leaves undefined.
bool IsEightBitText(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
  });
}

bool IsText(std::string_view head, uint64_t entry_size) {
  if (head.empty()) return false;
  if (std::any_of(head.begin(), head.end(),
                  [](char c) { return IsControlByte(static_cast<unsigned char>(c)); }))
    return false;
  return IsUtf8(head, entry_size > head.size()) || IsEightBitText(head);
}

bool IsTextExtension(std::string_view lower_extension) {
  return std::find(kTextExtensions.begin(), kTextExtensions.end(), lower_extension) !=
         kTextExtensions.end();
}

}  // namespace

std::string_view GuessExtension(std::string_view head, uint64_t entry_size) {
  head = head.substr(0, kSignatureHeadSize);
  if (entry_size == 0) return {};
  for (const Signature& s : kSignatures) {
    if (Matches(head, s)) return s.extension;
  }
  return IsText(head, entry_size) ? ".txt"sv : std::string_view{};
}

bool ContentAgreesWithExtension(std::string_view head, uint64_t entry_size,
                                std::string_view extension) {
  return ExtensionFitsGuess(GuessExtension(head, entry_size), extension);
}

bool IsCheckableExtension(std::string_view extension) {
  const std::string ext = LowerAscii(extension);
  if (ext == ".jpeg" || IsTextExtension(ext)) return true;
  return std::any_of(kSignatures.begin(), kSignatures.end(),
                     [&ext](const Signature& s) { return s.extension == ext; });
}

std::vector<std::string_view> CheckableExtensions() {
  std::vector<std::string_view> all(kTextExtensions.begin(), kTextExtensions.end());
  all.push_back(".jpeg");
  for (const Signature& s : kSignatures) {
    if (std::find(all.begin(), all.end(), s.extension) == all.end()) all.push_back(s.extension);
  }
  return all;
}

bool ExtensionFitsGuess(std::string_view found, std::string_view extension) {
  const std::string ext = LowerAscii(extension);
  if (found.empty()) return false;
  if (ext == found) return true;
  if (ext == ".jpeg" && found == ".jpg") return true;
  if (ext == ".lua" && found == ".luac") return true;
  return IsTextExtension(ext) && (found == ".txt" || found == ".xml");
}

}  // namespace zond
