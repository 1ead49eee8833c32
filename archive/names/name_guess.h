// `zond names guess`: targeted attacks on the unknown hashes of archives with patterns
// (name_pattern.h) enumerated at full speed (pattern_guess.h). {word} takes the words given
// and the tokens of the known names; {ext} the extensions learned in a folder. Planned first,
// so that the caller can show each pattern's candidates and the chance hits they will give
// before any is tried; then judged by the odds of the harvest (chance_odds.h), each pattern a
// family: taken whole when its chance hits are a small share of its hits, else only the names
// whose entries' content agrees with their extension; the rest is doubtful.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/names/chance_odds.h"
#include "archive/names/name_harvest.h"

namespace zond {

struct GuessPatternFigures {
  std::string pattern;
  uint64_t candidates = 0;
  double expected_chance_hits = 0;  // candidates x unknown hashes / 2^32
  uint32_t hits = 0;                // unknown hashes hit (distinct)
  uint32_t named = 0;
  double expected_wrong = 0;        // among those it named
};

struct GuessResult {
  std::vector<HarvestedName> found;  // family: the pattern
  std::vector<DoubtfulName> doubtful;
  std::vector<GuessPatternFigures> patterns;
  uint32_t unknown_hashes = 0;
  uint32_t named_entries = 0;
  double expected_wrong = 0;
  uint32_t refused_unsafe = 0;
};

class NameGuess {
 public:
  // Reads the head of every entry (the content check) and learns from the known names.
  // REQUIRES: the sources and tables outlive the object.
  NameGuess(const std::vector<HarvestArchive>& archives, const NameBase& names,
            std::vector<std::string> words, unsigned workers, OddsLimits odds = {});
  ~NameGuess();

  // Parses the pattern (failing with a message that says where) and counts what it stands for.
  const GuessPatternFigures& Plan(const std::string& pattern);
  uint32_t unknown_hashes() const;
  // The largest number of candidates a pattern may stand for.
  static constexpr uint64_t kMaxCandidates = 1'000'000'000'000'000;

  // Tries every pattern planned; `done` counts the candidates tried.
  GuessResult Run(std::atomic<uint64_t>* done = nullptr);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zond
