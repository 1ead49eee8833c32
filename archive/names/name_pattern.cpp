/*
 * Turns pattern text into alternating literals and slots, and writes that structure back as text.
 * ParsePattern walks the text once, gathers literal characters and gives the body of each brace
 * pair to ParseSlot, which tries the fixed words, then a number range, then a character set.
 * Whatever fits none of these, or exceeds a limit, ends in Refuse, which throws Failure, so a
 * caller never receives a half-parsed pattern. PatternText relies on the structure ParsePattern
 * builds: one literal more than slots, and set characters in ascending order.
 */
#include "archive/names/name_pattern.h"

#include <algorithm>

#include "platform/failure.h"

namespace zond {
namespace {

// `at` is a zero-based offset into the whole pattern, and the message counts from 1. Callers rely
// on this not returning: they go on without a return of their own.
[[noreturn]] void Refuse(std::string_view text, size_t at, const std::string& why) {
  throw Failure("Pattern \"" + std::string(text) + "\": " + why + " (at character " +
                std::to_string(at + 1) + ")");
}

// The cap of 18 digits keeps Number within 64 bits, as 10^18 - 1 is far below 2^64. Refusing an
// empty string makes "-5" or "5-" no range.
bool IsDigits(std::string_view s) {
  return !s.empty() && s.size() <= 18 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

uint64_t Number(std::string_view s) {
  uint64_t n = 0;
  for (char c : s) n = n * 10 + static_cast<uint64_t>(c - '0');
  return n;
}

// "LOW-HIGH" of digits, or nothing.
bool ParseRange(std::string_view body, PatternSlot& slot) {
  // For "0-9:7" the part after the dash is "9:7", which is not all digits, so the body is left for
  // the character set parser. The slot is written only after both ends have passed.
  const size_t dash = body.find('-');
  if (dash == std::string_view::npos) return false;
  const std::string_view low = body.substr(0, dash), high = body.substr(dash + 1);
  if (!IsDigits(low) || !IsDigits(high)) return false;
  slot.kind = PatternSlot::Kind::kRange;
  slot.low = Number(low);
  slot.high = Number(high);
  // The low end alone decides the padding: "08-11" gives width 2, "000-999" width 3, and "0-99"
  // none because a single 0 is not a leading zero. The order of the ends is left to the caller to
  // check.
  slot.width = low.size() > 1 && low[0] == '0' ? static_cast<unsigned>(low.size()) : 0;
  return true;
}

// The characters of a set: single characters, "x-y" ranges, '\' for the next one as it is.
std::string SetCharacters(std::string_view text, size_t at, std::string_view set) {
  // One flag per byte value removes duplicates and yields the characters in ascending order,
  // however the set was written.
  bool in[256] = {};
  for (size_t i = 0; i < set.size(); ++i) {
    unsigned char first = static_cast<unsigned char>(set[i]);
    if (first == '\\') {
      if (++i == set.size()) Refuse(text, at + i, "'\\' ends the character set");
      first = static_cast<unsigned char>(set[i]);
    }
    unsigned char last = first;
    // A '-' makes a range only with a character on both sides, so the last '-' in "a-z0-9_-"
    // stands for itself.
    if (i + 2 < set.size() && set[i + 1] == '-') {
      size_t j = i + 2;
      if (set[j] == '\\' && j + 1 < set.size()) ++j;
      last = static_cast<unsigned char>(set[j]);
      if (last < first) Refuse(text, at + i, "the range ends before it starts");
      i = j;
    }
    // The counter is wider than a byte, since an unsigned char could never pass a `last` of 255
    // and the loop would not end.
    for (unsigned c = first; c <= last; ++c) in[c] = true;
  }
  std::string characters;
  for (unsigned c = 1; c < 256; ++c) {
    if (in[c]) characters.push_back(static_cast<char>(c));
  }
  return characters;
}

// "SET:LOW-HIGH" or "SET:N".
PatternSlot ParseCharacters(std::string_view text, size_t at, std::string_view body) {
  // The last ':' splits off the length, so "a::2" is the set "a:" with length 2.
  const size_t colon = body.rfind(':');
  if (colon == std::string_view::npos)
    Refuse(text, at, "unknown slot {" + std::string(body) + "}: a character set needs ':' and a length");
  PatternSlot slot;
  slot.kind = PatternSlot::Kind::kCharacters;
  const std::string_view lengths = body.substr(colon + 1);
  if (IsDigits(lengths)) {
    slot.low = slot.high = Number(lengths);
  } else if (PatternSlot range; ParseRange(lengths, range)) {
    // Only the numbers are copied from the scratch slot; ParseRange also set its kind to kRange,
    // and this slot must stay kCharacters.
    slot.low = range.low;
    slot.high = range.high;
  } else {
    Refuse(text, at + colon + 1, "the length must be N or LOW-HIGH");
  }
  if (slot.low == 0 || slot.high < slot.low || slot.high > kMaxSlotLength)
    Refuse(text, at + colon + 1, "the length must run from 1 up to at most " + std::to_string(kMaxSlotLength));
  slot.characters = SetCharacters(text, at, body.substr(0, colon));
  if (slot.characters.empty()) Refuse(text, at, "the character set is empty");
  return slot;
}

PatternSlot ParseSlot(std::string_view text, size_t at, std::string_view body) {
  if (body.empty()) Refuse(text, at, "an empty slot {}");
  PatternSlot slot;
  if (body == "word") return slot;
  if (body == "ext") {
    slot.kind = PatternSlot::Kind::kExtension;
    return slot;
  }
  if (ParseRange(body, slot)) {
    if (slot.high < slot.low) Refuse(text, at, "the range ends before it starts");
    if (slot.high > kMaxRangeNumber) Refuse(text, at, "the range's numbers are too large");
    // The order check above keeps this subtraction from wrapping. The difference is one less than
    // the count, hence >=: 0-999999 is exactly 1000000 numbers and passes, 0-1000000 does not.
    if (slot.high - slot.low >= kMaxRangeValues)
      Refuse(text, at, "more than " + std::to_string(kMaxRangeValues) + " numbers in one range (a slot such as {0-9:7} walks more)");
    return slot;
  }
  return ParseCharacters(text, at, body);
}

}  // namespace

NamePattern ParsePattern(std::string_view text) {
  NamePattern pattern;
  std::string literal;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Doubled braces are tested first. In "{{{0-1}}}" the first two give a literal '{', the third
    // opens the slot "0-1", which the first '}' closes, and the last two give a literal '}'.
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
      literal.push_back(c);
      ++i;
    } else if (c == '}') {
      Refuse(text, i, "'}' without '{' (write \"}}\" for the character)");
    } else if (c == '{') {
      // A set may hold '}' escaped: the slot ends at the first '}' that no '\' takes.
      size_t end = i + 1;
      while (end < text.size() && text[end] != '}') end += text[end] == '\\' ? 2 : 1;
      // An escape moves `end` by two, so a '\\' at the very end of the text leaves it one past the
      // size.
      if (end >= text.size()) Refuse(text, i, "'{' without '}' (write \"{{\" for the character)");
      pattern.slots.push_back(ParseSlot(text, i + 1, text.substr(i + 1, end - i - 1)));
      // The literal is stored even when empty, so that literals[i] stays in front of slots[i]. The
      // clear() is needed because a moved-from string has no specified content.
      pattern.literals.push_back(std::move(literal));
      literal.clear();
      i = end;
    } else {
      literal.push_back(c);
    }
  }
  pattern.literals.push_back(std::move(literal));
  if (pattern.slots.empty()) Refuse(text, 0, "no slot: a pattern needs at least one {...}");
  uint64_t combinations = 1;
  for (const PatternSlot& slot : pattern.slots) {
    if (slot.kind != PatternSlot::Kind::kCharacters) continue;
    // Three slots of lengths 1-16 give 16 * 16 * 16 = 4096 and pass; a fourth is refused. Checking
    // after each factor, which is at most 16, keeps the product from overflowing.
    combinations *= slot.high - slot.low + 1;
    if (combinations > kMaxLengthCombinations)
      Refuse(text, 0, "more than " + std::to_string(kMaxLengthCombinations) + " combinations of the character slots' lengths");
  }
  return pattern;
}

// Pads but never cuts: with width 3, 7 becomes "007" and 1000 stays "1000".
std::string RangeValue(const PatternSlot& slot, uint64_t n) {
  std::string digits = std::to_string(n);
  if (digits.size() < slot.width) digits.insert(0, slot.width - digits.size(), '0');
  return digits;
}

namespace {

std::string Braced(std::string_view literal) {
  std::string s;
  for (char c : literal) {
    s.push_back(c);
    if (c == '{' || c == '}') s.push_back(c);
  }
  return s;
}

std::string SetText(const std::string& characters) {
  std::string s;
  for (size_t i = 0; i < characters.size();) {
    // Finds the run of consecutive bytes from i to j, which needs the characters ascending and
    // without duplicates.
    size_t j = i;
    while (j + 1 < characters.size() && characters[j + 1] == characters[j] + 1) ++j;
    auto put = [&s](char c) {
      if (c == '\\' || c == '-' || c == ':' || c == '{' || c == '}') s.push_back('\\');
      s.push_back(c);
    };
    put(characters[i]);
    // A dash is written for three or more neighbours only: "abc" becomes "a-c", "ab" stays "ab".
    if (j >= i + 2) {
      s.push_back('-');
      put(characters[j]);
    } else if (j == i + 1) {
      put(characters[j]);
    }
    i = j + 1;
  }
  return s;
}

std::string SlotText(const PatternSlot& slot) {
  switch (slot.kind) {
    case PatternSlot::Kind::kWord: return "{word}";
    case PatternSlot::Kind::kExtension: return "{ext}";
    // Only the low end is padded, because ParseRange reads the width from it alone.
    case PatternSlot::Kind::kRange: return "{" + RangeValue(slot, slot.low) + "-" + std::to_string(slot.high) + "}";
    case PatternSlot::Kind::kCharacters:
      return "{" + SetText(slot.characters) + ":" + std::to_string(slot.low) +
             (slot.high == slot.low ? "" : "-" + std::to_string(slot.high)) + "}";
  }
  return {};
}

}  // namespace

std::string PatternText(const NamePattern& pattern) {
  std::string s;
  for (size_t i = 0; i < pattern.slots.size(); ++i) s += Braced(pattern.literals[i]) + SlotText(pattern.slots[i]);
  return s + Braced(pattern.literals.back());
}

}  // namespace zond
