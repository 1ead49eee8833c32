// Fuzz target: the pattern parser of names guess on arbitrary text, and the walk from hash
// states on what it parses. Checks: a pattern is refused only with a Failure; one that parses
// is written back as text that parses to the same text; its candidates, when few, are what a
// plain enumeration of whole names gives, and the walk finds exactly the sought ones among
// them, in order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/names/name_pattern.h"
#include "archive/names/pattern_guess.h"
#include "fuzz/finding.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"

namespace {

using zond::fuzzing::Abort;

constexpr uint64_t kMostCandidates = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  zond::NamePattern pattern;
  try {
    pattern = zond::ParsePattern(text);
  } catch (const zond::Failure&) {
    return 0;
  }
  const std::string written = zond::PatternText(pattern);
  try {
    if (zond::PatternText(zond::ParsePattern(written)) != written) Abort("the pattern written back reads otherwise");
  } catch (const zond::Failure&) {
    Abort("the pattern written back is refused");
  }
  zond::GuessSources sources;
  sources.words = {"a", "bc", ""};
  sources.extensions = [](const std::string* folder) {
    return folder ? std::vector<std::string>{"png"} : std::vector<std::string>{"png", "wav"};
  };
  const uint64_t count = zond::CandidateCount(pattern, sources);
  if (count == 0 || count > kMostCandidates) return 0;
  const std::vector<zond::GuessPlan> plans = zond::PlanGuess(pattern, sources);
  if (zond::CandidateCount(plans) != count) Abort("the plans stand for another count than the pattern");
  const std::vector<std::string> all = zond::EveryName(plans);
  if (all.size() != count) Abort("the count is not the number of names");
  std::vector<uint32_t> sought;
  std::vector<std::string> expected;
  for (size_t i = 0; i < all.size(); i += 3) {
    if (all[i].find('\0') != std::string::npos) continue;  // the hash ends at a NUL
    sought.push_back(zond::HashName(all[i]));
    expected.push_back(all[i]);
  }
  std::vector<std::string> found;
  for (const zond::GuessHit& hit : zond::RunGuess(plans, sought, 1)) {
    if (zond::HashName(hit.name) != sought[hit.place]) Abort("a hit does not hash to its sought hash");
    found.push_back(hit.name);
  }
  // Every sought name is found; a name of the pattern that shares a sought hash may be found too.
  size_t k = 0;
  for (const std::string& name : found) {
    if (k < expected.size() && name == expected[k]) ++k;
  }
  if (k != expected.size()) Abort("the walk missed a name of the plain enumeration");
  return 0;
}
