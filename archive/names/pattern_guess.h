// Enumerates every name a pattern stands for and finds those whose hash is sought, on all
// workers. A pattern is laid out as digits (one per slot, one per character of a character
// slot) between fixed texts; the state of the hash after the fixed head is computed once, a
// digit's state once for all the digits after it, and the fixed tail is taken off the sought
// hashes beforehand (UndoSteps), so a candidate costs only its last digit's bytes and one
// look in SoughtHashes. The hits come in the order of the enumeration, whatever the workers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/names/name_pattern.h"

namespace zond {

// A pattern with every slot's values known: digit i takes values[i], after fixed[i].
struct GuessPlan {
  std::vector<std::string> fixed;                // one more than digits
  std::vector<std::vector<std::string>> digits;  // each non-empty
};

struct GuessSources {
  std::vector<std::string> words;  // {word}
  // {ext}: the extensions (without their dot) learned in a folder ("" for the top), or in
  // every folder when the folder is not fixed by the pattern.
  std::function<std::vector<std::string>(const std::string* folder)> extensions;
};

// The plans a pattern stands for (one per length of each character slot), in order.
// A slot with no values (no word, no extension) makes the pattern stand for nothing.
std::vector<GuessPlan> PlanGuess(const NamePattern& pattern, const GuessSources& sources);

// The names the plans stand for, saturating at UINT64_MAX.
uint64_t CandidateCount(const std::vector<GuessPlan>& plans);
// The same count from the pattern itself, before any plan is made (which may take much memory).
uint64_t CandidateCount(const NamePattern& pattern, const GuessSources& sources);

// Every name of the plans, whole, in the walk's order: the plain enumeration that RunGuess's
// walk from hash states must agree with (for tests; it holds every name in memory).
std::vector<std::string> EveryName(const std::vector<GuessPlan>& plans);

struct GuessHit {
  std::string name;
  uint32_t place = 0;  // the hash's place in `sought`
};

// Every name of the plans whose hash (HashName's) is one of `sought`, in enumeration order.
// `done` counts the candidates tried so far (for a progress line).
std::vector<GuessHit> RunGuess(const std::vector<GuessPlan>& plans,
                               const std::vector<uint32_t>& sought, unsigned workers,
                               std::atomic<uint64_t>* done = nullptr);

}  // namespace zond
