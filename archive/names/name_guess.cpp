/*
 * Reads the entries' heads and the known names once, turns each pattern into a plan of candidates,
 * and runs the plans against the hashes that have no name. The constructor builds the state that
 * Plan and Run share; Plan appends to it and Run goes through what was appended, so a pattern has
 * to be planned before the run. Run collects the hits of all patterns before it weighs them,
 * because the odds take in how many patterns there are. Only then does it give out names, the
 * surest pattern first, so a hash hit by several goes to the first that may take it.
 */
#include "archive/names/name_guess.h"

#include <algorithm>
#include <map>
#include <set>

#include "archive/names/content_signature.h"
#include "archive/inflate/entry_content.h"
#include "archive/names/harvest_state.h"
#include "archive/names/name_candidates.h"
#include "archive/names/name_knowledge.h"
#include "archive/names/name_pattern.h"
#include "archive/names/pattern_guess.h"
#include "archive/output/output_path.h"
#include "platform/parallel_for.h"
#include "platform/failure.h"

namespace zond {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The words of the known names: their components, the stems of their file names, and the
// parts of those between '-', '_', '.' and blanks.
void AddNameTokens(std::string_view name, std::set<std::string>& words) {
  auto add = [&words](std::string_view w) {
    // Single characters and pieces without a letter are dropped: "tex/wall_01.dds" gives "tex",
    // "wall_01.dds", "wall_01", "wall" and "dds", but not "01".
    if (w.size() >= 2 && std::any_of(w.begin(), w.end(), IsLetter)) words.emplace(w);
  };
  size_t start = 0;
  // Runs one step past the end, so that the last component is closed like one before a separator;
  // the loop over its parts does the same.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '/' && name[i] != '\\') continue;
    const std::string_view component = name.substr(start, i - start);
    add(component);
    add(component.substr(0, component.size() - NameExtension(component).size()));
    size_t part = 0;
    for (size_t k = 0; k <= component.size(); ++k) {
      if (k < component.size() && component[k] != '-' && component[k] != '_' && component[k] != '.' && component[k] != ' ') continue;
      add(component.substr(part, k - part));
      part = k + 1;
    }
    start = i + 1;
  }
}

}  // namespace

// A position in `unknown` is the number used throughout: an entry's slot is one, and so is the
// place of a hit, since Run hands the hashes over in this order.
struct NameGuess::State {
  unsigned workers = 1;
  OddsLimits odds;
  std::vector<harvest::Entry> entries;
  std::vector<harvest::Unknown> unknown;
  NameKnowledge knowledge;
  harvest::ContentOdds content;
  std::vector<std::string> words;
  struct Planned {
    GuessPatternFigures figures;
    std::vector<GuessPlan> plans;
    std::string extension;  // every candidate's, when the pattern fixes it
  };
  std::vector<Planned> planned;
};

NameGuess::NameGuess(const std::vector<HarvestArchive>& archives, const NameBase& names,
                     std::vector<std::string> words, unsigned workers, OddsLimits odds)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.workers = std::max(1u, workers);
  s.odds = odds;
  for (uint32_t a = 0; a < archives.size(); ++a) {
    for (uint32_t i = 0; i < archives[a].table.records.size(); ++i) {
      harvest::Entry e;
      e.archive = a;
      e.index = i;
      e.record = &archives[a].table.records[i];
      if (const std::optional<size_t> line = names.Find(e.record->hash)) e.name = names.Line(*line);
      s.entries.push_back(std::move(e));
    }
  }
  // Each item writes only to its own entry, and the list has its full length by now, so no entry
  // moves under a worker.
  platform::ParallelFor(s.entries.size(), s.workers, [&](unsigned, size_t k) {
    harvest::Entry& e = s.entries[k];
    try {
      const std::string head = ReadEntryHead(archives[e.archive].source, *e.record, kSignatureHeadSize);
      // The guess is made from the head as read; only its first bytes stay with the entry.
      e.head = head.substr(0, harvest::kHeadBytes);
      e.guess = GuessExtension(head, e.record->size);
      e.read_whole = true;
    } catch (const std::bad_alloc&) {
      // Running out of memory must not pass for an unreadable entry; bad_alloc is a
      // std::exception, so it has to be caught ahead of it.
      throw;
    } catch (const std::exception&) {
      // Its content cannot agree with any name.
    }
  });
  std::map<uint32_t, uint32_t> slots;
  std::set<std::string_view> known;
  std::set<std::string> tokens(words.begin(), words.end());
  for (uint32_t k = 0; k < s.entries.size(); ++k) {
    harvest::Entry& e = s.entries[k];
    if (!e.name.empty()) {
      known.insert(e.name);
      AddNameTokens(e.name, tokens);
      continue;
    }
    // Entries with the same hash share one slot, numbered in the order first met: three nameless
    // entries with two distinct hashes make two unknowns.
    const auto [it, added] = slots.emplace(e.record->hash, static_cast<uint32_t>(s.unknown.size()));
    if (added) s.unknown.push_back({e.record->hash, {}, false});
    e.slot = it->second;
    s.unknown[it->second].entries.push_back(k);
  }
  const std::vector<std::string_view> known_names(known.begin(), known.end());
  // The harvest answers this question from the strings it kept from the data; a guess keeps none,
  // so the answer is no throughout.
  s.knowledge.Learn(known_names, [](std::string_view) { return false; });
  s.content.Learn(s.entries, s.unknown, s.knowledge.extensions());
  s.words = std::move(words);
  // The words given come first in their own order, then the tokens in sorted order, without those
  // already in the list.
  for (const std::string& t : tokens) {
    if (std::find(s.words.begin(), s.words.end(), t) == s.words.end()) s.words.push_back(t);
  }
}

NameGuess::~NameGuess() = default;

uint32_t NameGuess::unknown_hashes() const { return static_cast<uint32_t>(state_->unknown.size()); }

const GuessPatternFigures& NameGuess::Plan(const std::string& text) {
  State& s = *state_;
  const NamePattern pattern = ParsePattern(text);
  GuessSources sources;
  sources.words = s.words;
  // A null folder asks for the extensions of all known names. The leading '.' is cut off, so a
  // pattern has to supply its own.
  sources.extensions = [&s](const std::string* folder) {
    std::vector<std::string> extensions;
    for (const std::string& e : folder ? s.knowledge.ExtensionsIn(*folder) : s.knowledge.extensions())
      extensions.push_back(e.substr(1));
    return extensions;
  };
  State::Planned p;
  p.figures.pattern = text;
  p.figures.candidates = CandidateCount(pattern, sources);
  // Checked before the plan is made, and nothing is appended until the end, so a pattern that
  // fails leaves those planned earlier as they were.
  if (p.figures.candidates > kMaxCandidates)
    throw Failure("Pattern \"" + text + "\": " + std::to_string(p.figures.candidates) +
                  " candidates, more than the " + std::to_string(kMaxCandidates) + " a guess may try");
  p.plans = PlanGuess(pattern, sources);
  // A million candidates against 4295 unknown hashes are expected to hit about once by chance.
  p.figures.expected_chance_hits = ExpectedChanceHits(p.figures.candidates, s.unknown.size());
  const std::string& tail = pattern.literals.back();
  const size_t dot = tail.rfind('.');
  // The last literal fixes the extension when it has a '.' with no separator after it: ".dds"
  // does, while in ".d/x" the dot belongs to a folder and the field stays empty.
  if (dot != std::string::npos && tail.find_first_of("/\\", dot) == std::string::npos) p.extension = tail.substr(dot);
  s.planned.push_back(std::move(p));
  // The reference points into the list of planned patterns, which the next Plan may move; a caller
  // that plans more has to copy the figures first.
  return s.planned.back().figures;
}

GuessResult NameGuess::Run(std::atomic<uint64_t>* done) {
  State& s = *state_;
  GuessResult result;
  result.unknown_hashes = static_cast<uint32_t>(s.unknown.size());
  std::vector<uint32_t> sought;
  for (const harvest::Unknown& u : s.unknown) sought.push_back(u.hash);
  struct Judged {
    size_t pattern;
    std::vector<GuessHit> hits;  // the first of each hash
    std::vector<bool> agrees;
    uint32_t agreeing = 0;
    double expected = 0, expected_agreeing = 0;
    int take = 0;  // 0 none, 1 all, 2 agreeing
    // Chance hits expected for each hit counted, by which the patterns are ranked; the lower bound
    // of 1 avoids a division by zero when nothing was hit.
    double Share() const {
      return take == 2 ? expected_agreeing / std::max(1u, agreeing) : expected / std::max<size_t>(1, hits.size());
    }
  };
  std::vector<Judged> judged;
  for (size_t p = 0; p < s.planned.size(); ++p) {
    const State::Planned& planned = s.planned[p];
    Judged j;
    j.pattern = p;
    std::set<uint32_t> seen;
    for (GuessHit& hit : RunGuess(planned.plans, sought, s.workers, done)) {
      // Within one pattern the first candidate for a hash stands, and later ones for the same hash
      // are dropped without being reported.
      if (!seen.insert(hit.place).second) continue;
      const bool agrees = s.content.Agrees(s.entries, s.unknown[hit.place], NameExtension(hit.name));
      j.agrees.push_back(agrees);
      j.agreeing += agrees;
      j.hits.push_back(std::move(hit));
    }
    j.expected = planned.figures.expected_chance_hits;
    // The chance hits that could agree: all of them unless the pattern fixes the extension.
    j.expected_agreeing = planned.extension.empty()
                              ? j.expected
                              : static_cast<double>(planned.figures.candidates) * s.content.AgreeingOf(planned.extension) / kHashValues;
    judged.push_back(std::move(j));
  }
  for (Judged& j : judged) {
    // Taking all hits is tried first; the narrower choice, only those whose content agrees, is
    // weighed when that fails.
    if (OddsAllow(j.expected, j.hits.size(), judged.size(), s.odds)) {
      j.take = 1;
    } else if (OddsAllow(j.expected_agreeing, j.agreeing, judged.size(), s.odds)) {
      j.take = 2;
    }
  }
  std::vector<Judged*> order;
  for (Judged& j : judged) order.push_back(&j);
  std::stable_sort(order.begin(), order.end(), [](const Judged* a, const Judged* b) {
    return (a->take != 0) > (b->take != 0) || ((a->take != 0) == (b->take != 0) && a->Share() < b->Share());
  });
  std::set<std::string> unsafe;
  for (Judged* j : order) {
    GuessPatternFigures figures = s.planned[j->pattern].figures;
    figures.hits = static_cast<uint32_t>(j->hits.size());
    for (size_t k = 0; k < j->hits.size(); ++k) {
      const GuessHit& hit = j->hits[k];
      harvest::Unknown& u = s.unknown[hit.place];
      if (u.named) continue;
      // The hash stays open after a refused name, so a later pattern may still name it.
      if (RefusedName(hit.name)) {
        unsafe.insert(hit.name);
        continue;
      }
      if (j->take == 1 || (j->take == 2 && j->agrees[k])) {
        u.named = true;
        ++figures.named;
        result.named_entries += static_cast<uint32_t>(u.entries.size());
        result.found.push_back({hit.name, u.hash, HarvestMethod::kVerbatim, figures.pattern});
      } else {
        result.doubtful.push_back({hit.name, u.hash, figures.pattern,
                                   std::min(1.0, j->expected / std::max<size_t>(1, j->hits.size())), j->agrees[k]});
      }
    }
    if (figures.named > 0) {
      // No more names can be wrong than were given: with 2.4 expected and one name left to give, 1
      // is counted.
      figures.expected_wrong = std::min<double>(j->take == 2 ? j->expected_agreeing : j->expected, figures.named);
      result.expected_wrong += figures.expected_wrong;
    }
    result.patterns.push_back(std::move(figures));
  }
  // In the order given.
  std::stable_sort(result.patterns.begin(), result.patterns.end(), [&s](const GuessPatternFigures& a, const GuessPatternFigures& b) {
    // A pattern text planned twice finds its first place both times, and the stable sort then
    // leaves the two in the order they were judged.
    auto place = [&s](const std::string& p) {
      for (size_t i = 0; i < s.planned.size(); ++i) {
        if (s.planned[i].figures.pattern == p) return i;
      }
      return s.planned.size();
    };
    return place(a.pattern) < place(b.pattern);
  });
  // A hash doubted under one pattern may have been named by a later one, so this waits until the
  // marks are final.
  std::erase_if(result.doubtful, [&s](const DoubtfulName& d) {
    for (const harvest::Unknown& u : s.unknown) {
      if (u.hash == d.hash) return u.named;
    }
    return false;
  });
  result.refused_unsafe = static_cast<uint32_t>(unsafe.size());
  return result;
}

}  // namespace zond
