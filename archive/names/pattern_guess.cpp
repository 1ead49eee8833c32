/*
 * Lays a pattern out as plans, walks each plan's choices with a running hash and returns the names
 * whose hash is sought. PlanGuess comes first, since EveryName and RunGuess read its plans; a
 * count can also be had from the pattern alone. RunGuess cuts a plan into work items by its
 * leading digits, gives each worker a PlanWalk of its own and puts the finds back in item order.
 * The workers share the plan and the hash index, which they only read. Finds are kept as indices,
 * and their names are built and hashed once more at the end.
 */
#include "archive/names/pattern_guess.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <optional>

#include "archive/names/name_hash_steps.h"
#include "archive/names/sought_hashes.h"
#include "platform/parallel_for.h"
#include "namebase/hash_name.h"

namespace zond {
namespace {

// Saturates instead of wrapping, so a huge count cannot pass for a small one. The test for zero
// also keeps the division defined.
uint64_t Times(uint64_t a, uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

// The folder that the text before an {ext} names ("" for the top), when no slot stands in it.
std::optional<std::string> FixedFolder(const NamePattern& pattern, size_t slot) {
  // Goes from the literal just before the slot back to the first, as the nearest separator ends
  // the folder. A separator found after an earlier slot means that slot is part of the path, so
  // the folder varies. With "ui/icon_", a word slot, "." and the extension slot, "." has no
  // separator and "ui/icon_" gives "ui".
  for (size_t k = slot + 1; k-- > 0;) {
    const size_t sep = pattern.literals[k].find_last_of("/\\");
    if (sep == std::string::npos) continue;
    if (k > 0) return std::nullopt;
    return pattern.literals[0].substr(0, sep);
  }
  return std::string();
}

std::vector<std::string> SlotValues(const NamePattern& pattern, size_t s, const GuessSources& sources) {
  const PatternSlot& slot = pattern.slots[s];
  std::vector<std::string> values;
  switch (slot.kind) {
    case PatternSlot::Kind::kWord: values = sources.words; break;
    case PatternSlot::Kind::kExtension: {
      const std::optional<std::string> folder = FixedFolder(pattern, s);
      // A folder that is not fixed is passed as null, which is distinct from "", the top. Without
      // a source the slot has no values.
      if (sources.extensions) values = sources.extensions(folder ? &*folder : nullptr);
      break;
    }
    case PatternSlot::Kind::kRange:
      // The end is tested before the increment, so a range that ends at UINT64_MAX still stops.
      // Needs low <= high.
      for (uint64_t n = slot.low;; ++n) {
        values.push_back(RangeValue(slot, n));
        if (n == slot.high) break;
      }
      break;
    case PatternSlot::Kind::kCharacters: break;
  }
  // Range values keep their numeric order, which a sort as text could change (10 before 9). The
  // others are sorted and made unique, so a word given twice does not yield the same names twice.
  if (slot.kind == PatternSlot::Kind::kRange) return values;
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

}  // namespace

// Extends every plan slot by slot, keeping one more fixed text than digits. Only character slots
// multiply the plans: characters "ab" with lengths 1 to 2 turn one plan into two, of 2 and 4
// candidates.
std::vector<GuessPlan> PlanGuess(const NamePattern& pattern, const GuessSources& sources) {
  std::vector<GuessPlan> plans(1);
  plans[0].fixed.push_back(pattern.literals[0]);
  for (size_t s = 0; s < pattern.slots.size(); ++s) {
    const PatternSlot& slot = pattern.slots[s];
    const std::string& after = pattern.literals[s + 1];
    std::vector<GuessPlan> next;
    if (slot.kind != PatternSlot::Kind::kCharacters) {
      std::vector<std::string> values = SlotValues(pattern, s, sources);
      if (values.empty()) return {};
      for (GuessPlan& plan : plans) {
        plan.digits.push_back(values);
        plan.fixed.push_back(after);
      }
      continue;
    }
    std::vector<std::string> characters;
    for (char c : slot.characters) characters.emplace_back(1, c);
    for (uint64_t length = slot.low; length <= slot.high; ++length) {
      // Taken by copy, because the same plan is extended again for the next length.
      for (GuessPlan plan : plans) {
        for (uint64_t k = 0; k < length; ++k) {
          plan.digits.push_back(characters);
          // The characters of one slot have nothing between them; the literal after the slot
          // follows the last one.
          plan.fixed.push_back(k + 1 == length ? after : std::string());
        }
        next.push_back(std::move(plan));
      }
    }
    plans = std::move(next);
  }
  return plans;
}

// Multiplies the digit sizes within a plan and adds up the plans. No plans count as 0.
uint64_t CandidateCount(const std::vector<GuessPlan>& plans) {
  uint64_t total = 0;
  for (const GuessPlan& plan : plans) {
    uint64_t n = 1;
    for (const std::vector<std::string>& digit : plan.digits) n = Times(n, digit.size());
    total = total > UINT64_MAX - n ? UINT64_MAX : total + n;
  }
  return total;
}

// Multiplies the slots' counts, where a character slot counts the sum over its lengths. Ten
// characters with lengths 1 to 2 give 10 + 100 = 110, and five words after them make 550, as the
// two plans would with 50 + 500.
uint64_t CandidateCount(const NamePattern& pattern, const GuessSources& sources) {
  uint64_t total = 1;
  for (size_t s = 0; s < pattern.slots.size(); ++s) {
    const PatternSlot& slot = pattern.slots[s];
    uint64_t n = 0;
    if (slot.kind == PatternSlot::Kind::kCharacters) {
      for (uint64_t length = slot.low; length <= slot.high; ++length) {
        uint64_t strings = 1;
        for (uint64_t k = 0; k < length; ++k) strings = Times(strings, slot.characters.size());
        n = n > UINT64_MAX - strings ? UINT64_MAX : n + strings;
      }
    } else if (slot.kind == PatternSlot::Kind::kRange) {
      n = slot.high - slot.low + 1;
    } else {
      // Goes through SlotValues so that repeated words are counted once, as in the plans.
      n = SlotValues(pattern, s, sources).size();
    }
    total = Times(total, n);
  }
  return total;
}

std::vector<std::string> EveryName(const std::vector<GuessPlan>& plans) {
  std::vector<std::string> names;
  for (const GuessPlan& plan : plans) {
    std::vector<size_t> at(plan.digits.size(), 0);
    // Counts like an odometer with the last digit fastest: a digit past its last value returns to
    // 0 and carries to the left. Two digits of two values give 00, 01, 10, 11; the carry out of
    // the first digit ends the plan.
    while (true) {
      std::string name = plan.fixed[0];
      for (size_t d = 0; d < at.size(); ++d) name += plan.digits[d][at[d]] + plan.fixed[d + 1];
      names.push_back(std::move(name));
      size_t d = at.size();
      while (d > 0 && ++at[d - 1] == plan.digits[d - 1].size()) at[--d] = 0;
      if (d == 0) break;
    }
  }
  return names;
}

namespace {

// A find as one value index per digit, plus its place in the sought list, so the walk need not
// build names.
struct Found {
  std::vector<uint32_t> choice;
  uint32_t place;
};

// One plan's walk over the digits from `first` on, the earlier ones fixed by the caller.
class PlanWalk {
 public:
  // Keeps references to the plan and the index, so both must outlive the walk.
  PlanWalk(const GuessPlan& plan, const SoughtHashes& sought, bool steps)
      : plan_(plan), sought_(sought), steps_(steps), choice_(plan.digits.size()) {
    last_ = plan.digits.size() - 1;
    // When all last values are one byte, as in a character slot, the innermost loop can run over
    // plain bytes instead of strings.
    single_bytes_ = std::all_of(plan.digits[last_].begin(), plan.digits[last_].end(),
                                [](const std::string& v) { return v.size() == 1; });
    for (const std::string& v : plan.digits[last_]) bytes_.push_back(static_cast<unsigned char>(v[0]));
  }

  // Walks every choice of the digits from `first` on, after the choices given for the ones
  // before (and the state they give). Returns the candidates walked.
  uint64_t Walk(const std::vector<uint32_t>& prefix, std::vector<Found>& found) {
    uint32_t state = NameHead(plan_.fixed[0]);
    for (size_t d = 0; d < prefix.size(); ++d) {
      choice_[d] = prefix[d];
      state = HashSteps(HashSteps(state, plan_.digits[d][prefix[d]]), plan_.fixed[d + 1]);
    }
    found_ = &found;
    walked_ = 0;
    Digit(prefix.size(), state);
    return walked_;
  }

  std::string Name(const std::vector<uint32_t>& choice) const {
    std::string name = plan_.fixed[0];
    for (size_t d = 0; d < choice.size(); ++d) name += plan_.digits[d][choice[d]] + plan_.fixed[d + 1];
    return name;
  }

 private:
  // The state is passed by value, so going back to the next value needs no undoing. The last digit
  // branches off before its fixed text is mixed in, because RunGuess has already taken that text
  // off the sought hashes.
  void Digit(size_t d, uint32_t state) {
    const std::vector<std::string>& values = plan_.digits[d];
    if (d == last_) return Last(state);
    for (uint32_t i = 0; i < values.size(); ++i) {
      choice_[d] = i;
      Digit(d + 1, HashSteps(HashSteps(state, values[i]), plan_.fixed[d + 1]));
    }
  }
  void Last(uint32_t state) {
    const std::vector<std::string>& values = plan_.digits[last_];
    walked_ += values.size();
    if (!steps_) return LastByLibrary();
    if (single_bytes_) {
      for (uint32_t i = 0; i < bytes_.size(); ++i) {
        const uint32_t h = HashStep(state, bytes_[i]);
        // The bit test alone turns most candidates away; Note then makes the exact lookup.
        if (sought_.MayHold(h)) Note(i, h);
      }
      return;
    }
    for (uint32_t i = 0; i < values.size(); ++i) {
      const uint32_t h = HashSteps(state, values[i]);
      if (sought_.MayHold(h)) Note(i, h);
    }
  }
  // A DulmLib of other steps: every candidate whole through HashName.
  void LastByLibrary() {
    // Here the sought hashes still include the tail, as RunGuess leaves them whole when the steps
    // differ.
    for (uint32_t i = 0; i < plan_.digits[last_].size(); ++i) {
      choice_[last_] = i;
      if (const std::optional<uint32_t> place = sought_.Find(HashName(Name(choice_))))
        found_->push_back({choice_, *place});
    }
  }
  void Note(uint32_t i, uint32_t h) {
    if (const std::optional<uint32_t> place = sought_.Find(h)) {
      // The last choice is written only for a find, which spares the loop a store per candidate.
      choice_[last_] = i;
      found_->push_back({choice_, *place});
    }
  }

  const GuessPlan& plan_;
  const SoughtHashes& sought_;
  const bool steps_;
  std::vector<uint32_t> choice_;
  size_t last_ = 0;
  bool single_bytes_ = false;
  std::vector<unsigned char> bytes_;
  std::vector<Found>* found_ = nullptr;
  uint64_t walked_ = 0;
};

// How many leading digits a plan's work items fix: enough items for every worker to take
// many, never the last digit.
size_t SplitDepth(const GuessPlan& plan, unsigned workers) {
  // With 8 workers the aim is 512 items: digits of 36 values go 36, then 1296, so two are fixed if
  // a third remains. For 0 workers nothing is split and one item walks the whole plan.
  uint64_t items = 1;
  size_t depth = 0;
  while (depth + 1 < plan.digits.size() && items < 64ull * workers) items = Times(items, plan.digits[depth++].size());
  return depth;
}

// Reads the item number as mixed-radix digits, the last fastest, so ascending items follow the
// enumeration. With sizes 3 and 4, item 7 gives 7 % 4 = 3, then 7 / 4 = 1, hence {1, 3}.
std::vector<uint32_t> Prefix(const GuessPlan& plan, size_t depth, uint64_t item) {
  std::vector<uint32_t> prefix(depth);
  for (size_t d = depth; d-- > 0;) {
    prefix[d] = static_cast<uint32_t>(item % plan.digits[d].size());
    item /= plan.digits[d].size();
  }
  return prefix;
}

}  // namespace

std::vector<GuessHit> RunGuess(const std::vector<GuessPlan>& plans,
                               const std::vector<uint32_t>& sought, unsigned workers,
                               std::atomic<uint64_t>* done) {
  const bool steps = StepsMatchLibrary();
  std::vector<GuessHit> hits;
  for (const GuessPlan& plan : plans) {
    // The tail is taken off the sought hashes: a candidate's state before it is what is sought.
    std::vector<uint32_t> before_tail;
    // Keeps the order of `sought`, so a place found in the index is also a place there.
    for (uint32_t h : sought) before_tail.push_back(steps ? UndoSteps(h, plan.fixed.back()) : h);
    const SoughtHashes index(before_tail);
    const size_t depth = SplitDepth(plan, workers);
    uint64_t items = 1;
    for (size_t d = 0; d < depth; ++d) items *= plan.digits[d].size();
    // Each worker's finds, marked with their item: in item order they are the enumeration's.
    std::vector<std::vector<std::pair<uint64_t, Found>>> found(std::max(1u, workers));
    // One walk per worker, since a walk changes its choices and its count as it goes.
    std::vector<PlanWalk> walks(std::max(1u, workers), PlanWalk(plan, index, steps));
    platform::ParallelFor(items, std::max(1u, workers), [&](unsigned w, size_t item) {
      std::vector<Found> here;
      const uint64_t walked = walks[w].Walk(Prefix(plan, depth, item), here);
      for (Found& f : here) found[w].emplace_back(item, std::move(f));
      // Added once per item, not per candidate, to keep the workers off the shared counter.
      if (done) *done += walked;
    });
    std::vector<std::pair<uint64_t, Found>> all;
    for (auto& worker : found) std::move(worker.begin(), worker.end(), std::back_inserter(all));
    // Must be stable: finds of one item compare equal and have to stay in the order the walk made
    // them.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [item, f] : all) {
      std::string name = walks[0].Name(f.choice);
      // The whole name is hashed by the library before it counts as a hit, so a hit does not rest
      // on the step arithmetic alone.
      if (HashName(name) == sought[f.place]) hits.push_back({std::move(name), f.place});
    }
  }
  return hits;
}

}  // namespace zond
