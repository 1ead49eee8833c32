// The patterns of `zond names guess`: literal text with slots in braces. `{word}` takes a word
// of the word lists; `{0-99}` a number of the range, `{000-999}` the same padded to the width
// written (the low end written with a leading zero); `{a-z0-9_:1-6}` a string of the
// character set (single characters and ranges; '\' takes the next character as it is) of a
// length in the range (`:3` for one length); `{ext}` an extension learned in the folder the
// text before it names, without its dot. "{{" and "}}" stand for one brace. ParsePattern
// refuses, with a message that says where, anything else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zond {

struct PatternSlot {
  enum class Kind { kWord, kRange, kCharacters, kExtension };
  Kind kind = Kind::kWord;
  uint64_t low = 0, high = 0;  // kRange: the numbers; kCharacters: the lengths
  unsigned width = 0;          // kRange: the padded width, 0 for none
  std::string characters;      // kCharacters: each byte once, in ascending order
};

struct NamePattern {
  std::vector<std::string> literals;  // literals[i] stands before slots[i]; one more than slots
  std::vector<PatternSlot> slots;
};

// The longest string a character slot takes, the largest number a range holds, and the most
// numbers one range holds (its values are made before the walk; {0-9:7} walks them instead).
inline constexpr uint64_t kMaxSlotLength = 16;
inline constexpr uint64_t kMaxRangeNumber = 999'999'999'999'999'999;
inline constexpr uint64_t kMaxRangeValues = 1'000'000;
// The most combinations of lengths of the character slots of one pattern (each is walked apart).
inline constexpr uint64_t kMaxLengthCombinations = 4096;

NamePattern ParsePattern(std::string_view text);

// The pattern written back ("{word}", "{0-99}", "{a-z_:1-6}", ...): ParsePattern gives it again.
std::string PatternText(const NamePattern& pattern);

// The number `n` as a range slot writes it.
std::string RangeValue(const PatternSlot& slot, uint64_t n);

}  // namespace zond
