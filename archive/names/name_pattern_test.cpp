// The patterns of names guess: each slot kind parsed and written back, the refusals with
// where they are, and the enumeration from hash states equal to the plain one.
#include "archive/names/name_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "archive/names/name_hash_steps.h"
#include "archive/names/pattern_guess.h"
#include "archive/names/sought_hashes.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"

namespace zond {
namespace {

// Goes through ParsePattern, PlanGuess and EveryName together, so a mismatch in a test may come
// from any of the three.
std::vector<std::string> Enumerated(const std::string& text, const GuessSources& sources = {}) {
  return EveryName(PlanGuess(ParsePattern(text), sources));
}

TEST(NamePattern, EachSlotKindStandsForItsValues) {
  GuessSources sources;
  sources.words = {"orc", "elf"};
  // The answers differ by folder, so a case shows which folder reached the lookup: "snd" gives wav
  // and ogg, anything else, a null pointer included, gives png.
  sources.extensions = [](const std::string* folder) {
    return folder && *folder == "snd" ? std::vector<std::string>{"wav", "ogg"} : std::vector<std::string>{"png"};
  };
  // The order is checked too: words and extensions come out sorted rather than as the sources list
  // them, and shorter strings of a set come before longer ones.
  const struct {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"u/{word}.png", {"u/elf.png", "u/orc.png"}},
      {"f{8-11}", {"f8", "f9", "f10", "f11"}},
      {"f{08-11}", {"f08", "f09", "f10", "f11"}},
      {"f{000-002}.x", {"f000.x", "f001.x", "f002.x"}},
      {"{ab:1-2}", {"a", "b", "aa", "ab", "ba", "bb"}},
      {"{a-c\\-:1}", {"-", "a", "b", "c"}},
      {"snd/x.{ext}", {"snd/x.ogg", "snd/x.wav"}},
      {"{word}/x.{ext}", {"elf/x.png", "orc/x.png"}},
      {"{{{0-1}}}", {"{0}", "{1}"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Enumerated(c.pattern, sources), c.names) << c.pattern;
    // The count must agree with the length of the list that was really enumerated.
    EXPECT_EQ(CandidateCount(ParsePattern(c.pattern), sources), c.names.size()) << c.pattern;
  }
  // 26 letters, 10 digits, '_' and a final '-' that stands for itself make 38 characters, and 38^6
  // is 3010936384. This needs 64 bits for many longer lengths, while 26^32 on the next line does
  // not fit even those.
  EXPECT_EQ(CandidateCount(PlanGuess(ParsePattern("{a-z0-9_-:6}"), {})), 3010936384u);
  EXPECT_EQ(CandidateCount(ParsePattern("{a-z:16}{a-z:16}"), {}), UINT64_MAX) << "saturated";
  EXPECT_TRUE(PlanGuess(ParsePattern("x/{word}"), {}).empty()) << "no word, no candidate";
}

TEST(NamePattern, IsWrittenBackAsItParses) {
  for (const char* text : {"images/{word}/{word}-{0-20}.png", "sounds/{_a-z:1-6}.wav", "f{000-999}", "{{x}}{ext}",
                           "{\\-\\:\\}:2}", "{\\{x:1}"}) {
    const NamePattern p = ParsePattern(text);
    // Compares the first written form with the second, not with the input, because writing may
    // reorder a set.
    EXPECT_EQ(PatternText(ParsePattern(PatternText(p))), PatternText(p)) << text;
    EXPECT_EQ(ParsePattern(PatternText(p)).slots.size(), p.slots.size()) << text;
  }
  // Sets come back in byte order: digits, then '_' (95), then small letters (from 97).
  EXPECT_EQ(PatternText(ParsePattern("{a-z0-9_:1-6}")), "{0-9_a-z:1-6}");
}

TEST(NamePattern, RefusesWhatItCannotReadAndSaysWhere) {
  // Positions count from 1. In "{a-z:0}" the faulty length is the sixth character, while faults of
  // the slot as a whole point at character 2, just after the brace.
  const struct {
    const char* pattern;
    const char* message;
  } cases[] = {
      {"plain.txt", "Pattern \"plain.txt\": no slot: a pattern needs at least one {...} (at character 1)"},
      {"a{word", "Pattern \"a{word\": '{' without '}' (write \"{{\" for the character) (at character 2)"},
      {"a}b{word}", "Pattern \"a}b{word}\": '}' without '{' (write \"}}\" for the character) (at character 2)"},
      {"{}", "Pattern \"{}\": an empty slot {} (at character 2)"},
      {"{9-1}", "Pattern \"{9-1}\": the range ends before it starts (at character 2)"},
      {"{abc}", "Pattern \"{abc}\": unknown slot {abc}: a character set needs ':' and a length (at character 2)"},
      {"{a-z:0}", "Pattern \"{a-z:0}\": the length must run from 1 up to at most 16 (at character 6)"},
      {"{a-z:17}", "Pattern \"{a-z:17}\": the length must run from 1 up to at most 16 (at character 6)"},
      {"{a-z:x}", "Pattern \"{a-z:x}\": the length must be N or LOW-HIGH (at character 6)"},
      {"{z-a:1}", "Pattern \"{z-a:1}\": the range ends before it starts (at character 2)"},
      {"{a:1-16}{a:1-16}{a:1-16}{a:1-16}", "Pattern \"{a:1-16}{a:1-16}{a:1-16}{a:1-16}\": more than 4096 combinations of the character slots' lengths (at character 1)"},
      {"{0-1000000}", "Pattern \"{0-1000000}\": more than 1000000 numbers in one range (a slot such as {0-9:7} walks more) (at character 2)"},
  };
  for (const auto& c : cases) {
    try {
      ParsePattern(c.pattern);
      // Reached only when nothing was thrown; without it an accepted pattern would pass unnoticed.
      ADD_FAILURE() << c.pattern;
    } catch (const Failure& f) {
      EXPECT_STREQ(f.what(), c.message);
    }
  }
}

// The walk from hash states (head once, tail taken off the sought hashes) finds exactly what
// hashing every whole name finds, in the same order, on any number of workers.
TEST(PatternGuess, FindsWhatAPlainEnumerationOfWholeNamesFinds) {
  // The three patterns have 155 (5 + 25 + 125), 1204 (301 * 4) and 30 (3 * 10) candidates.
  for (const char* text : {"snd/{a-d_:1-3}.wav", "{0-300}/{ab:2}", "x{word}y{0-9}"}) {
    GuessSources sources;
    sources.words = {"a", "bb", "ccc"};
    const std::vector<std::string> all = Enumerated(text, sources);
    std::vector<uint32_t> sought;
    std::vector<std::string> expected;
    // Every seventh name is sought, in enumeration order, so the hits must come back in that order
    // as well. The comparison is exact: a pattern added here must not have an unpicked name that
    // shares a hash with a picked one.
    for (size_t i = 0; i < all.size(); i += 7) {
      sought.push_back(HashName(all[i]));
      expected.push_back(all[i]);
    }
    for (unsigned workers : {1u, 3u, 16u}) {
      std::atomic<uint64_t> done{0};
      const std::vector<GuessHit> hits = RunGuess(PlanGuess(ParsePattern(text), sources), sought, workers, &done);
      std::vector<std::string> names;
      for (const GuessHit& h : hits) {
        EXPECT_EQ(sought[h.place], HashName(h.name));
        names.push_back(h.name);
      }
      EXPECT_EQ(names, expected) << text << " on " << workers;
      // The counter must reach the number of candidates walked, not the number of hits, and it
      // starts from zero for each run.
      EXPECT_EQ(done.load(), all.size());
    }
  }
}

TEST(NameHashSteps, AreTheLibrarysHashAndCanBeUndone) {
  // Stops the test here on a mismatch, as the comparisons below would then say nothing useful.
  ASSERT_TRUE(StepsMatchLibrary());
  // Covers the empty name and bytes above 127, which are negative where char is signed.
  for (const std::string name : {"", "a", "textures/stone.dds", "\xFF\x80 x"}) {
    EXPECT_EQ(HashSteps(NameHead(""), name), HashName(name));
    EXPECT_EQ(HashSteps(NameHead("textures/"), name), HashName("textures/" + name));
    // Taking the tail's characters off the full hash must leave the state that the head alone
    // produces.
    EXPECT_EQ(UndoSteps(HashName("head/" + name), name), NameHead("head/"));
  }
}

TEST(SoughtHashes, FindsEachHashAtItsFirstPlaceAndNoOther) {
  std::vector<uint32_t> hashes;
  // The multiplier is odd, so multiplying modulo 2^32 maps different i to different hashes; i = 0
  // puts the hash 0 in the list.
  for (uint32_t i = 0; i < 5000; ++i) hashes.push_back(i * 2654435761u);
  // Place 5000 repeats the hash of place 10, and the loop below still expects 10.
  hashes.push_back(hashes[10]);
  const SoughtHashes sought(hashes);
  for (uint32_t i = 0; i < 5000; ++i) EXPECT_EQ(sought.Find(hashes[i]), std::optional<uint32_t>(i));
  size_t found = 0;
  // A million probes, none in the list: h * 2654435761 + 1 equals i * 2654435761 modulo 2^32 only
  // when i - h is 244002641, which no i below 5000 and h below 2000000 can give.
  for (uint32_t h = 1; h < 2000000; h += 2) found += sought.Find(h * 2654435761u + 1).has_value();
  EXPECT_EQ(found, 0u);
  // Hash 0 must not be mistaken for an entry when the list is empty.
  EXPECT_FALSE(SoughtHashes(std::vector<uint32_t>{}).Find(0));
}

}  // namespace
}  // namespace zond
