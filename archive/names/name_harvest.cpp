/*
 * Finds names for hashed entries by trying strings from the archives' own data and combinations
 * built on names already known. Harvester scans the data once, judges the three families that come
 * of it, then runs rounds of derived families until a round names nothing. Before each round it
 * learns again and lists the open hashes anew, since new names bring new folders, formats and
 * words. A round's families are filled in parallel, but names are given only afterwards, when
 * Judge has weighed them all. A Harvester serves for one run, as its result is moved out at the
 * end.
 */
#include "archive/names/name_harvest.h"

#include <algorithm>
#include <map>
#include <set>

#include "archive/names/harvest_families.h"
#include "archive/names/harvest_scan.h"
#include "archive/names/harvest_state.h"
#include "archive/names/name_candidates.h"
#include "archive/output/output_path.h"
#include "platform/parallel_for.h"
#include "platform/failure.h"

namespace zond {
namespace {

// The most candidates that roots may try in one harvest (a root before each kept string): a
// few seconds on all cores, however many roots and strings the data holds.
constexpr uint64_t kRootCandidates = 3'000'000'000;

using harvest::CandidateHit;
using harvest::Entry;
using harvest::Family;
using harvest::FamilyJob;
using harvest::FamilyTries;
using harvest::RoundView;
using harvest::Unknown;

// How a family's hits are taken.
enum class Taking { kNone, kAll, kAgreeing };

// One family's hits weighed against chance. `hits` and `agrees` go by the same index, and the
// pointers lead into the family's own list, so the families must stay in place until Take is
// through with them.
struct Judged {
  size_t family = 0;
  std::vector<const CandidateHit*> hits;  // the first hit of each hash still unknown
  std::vector<bool> agrees;               // the content of the hit's entries agrees
  double expected = 0, expected_agreeing = 0;
  uint32_t agreeing = 0;
  Taking take = Taking::kNone;
  double wrong = 0;  // expected wrong names among those it takes
  // Chance hits expected for each hit counted: 0.2 over 10 hits is 0.02 and ranks before 0.1 over
  // 2 hits, which is 0.05. Without hits the divisor is 1.
  double Share() const {
    const double h = take == Taking::kAgreeing ? agreeing : static_cast<double>(hits.size());
    return (take == Taking::kAgreeing ? expected_agreeing : expected) / std::max(1.0, h);
  }
};

class Harvester {
 public:
  // The string budget is split three to one between path-like strings and the tokens of text: of
  // 400, 300 and 100. The archives and options are held by reference and have to outlive the run.
  Harvester(const std::vector<HarvestArchive>& archives, const NameBase& names, const HarvestOptions& options)
      : archives_(archives), options_(options), strings_(options.string_budget * 3 / 4),
        tokens_(options.string_budget / 4) {
    Index(names);
  }

  HarvestResult Run() {
    // The scan is handed the open hashes and their slots, so both lists must be filled before it
    // starts.
    Sought();
    harvest::ScanOutcome scan =
        harvest::ScanAll(entries_, {archives_, options_.sources, sought_, slot_of_place_, strings_, tokens_,
                                   Workers(), options_.progress});
    result_.unreadable = std::move(scan.unreadable);
    StringStore::Kept kept = strings_.Sorted();
    strings_sorted_ = std::move(kept.strings);
    string_marks_ = std::move(kept.marks);
    result_.rounds = 1;
    // Has to follow the sorting and come before the mean below, because it fills string_agreeing_
    // for the sorted strings.
    Learn();
    double mean = 0;
    for (double a : string_agreeing_) mean += a;
    mean /= std::max<size_t>(1, string_agreeing_.size());
    std::vector<Family> families;
    for (Family* f : {&scan.verbatim, &scan.variant, &scan.suffix}) {
      // An estimate: the mean number of agreeing hashes for a kept string, times the candidates. A
      // mean of 12 over 1,000 candidates gives 12,000, which Measure divides by kHashValues.
      f->agreeable = mean * static_cast<double>(f->candidates);
      families.push_back(std::move(*f));
    }
    // The entries returned can be dropped here, since the list built next takes in every named
    // entry, these among them.
    Judge(families);
    // Every name known counts as new for the first round of families.
    std::vector<uint32_t> named;
    for (uint32_t e = 0; e < entries_.size(); ++e) {
      if (!entries_[e].name.empty()) named.push_back(e);
    }
    bool first = true;
    // The first round runs even when no name is known, so that roots found in the data get their
    // try. The loop ends because each further round needs a hash named in the one before, and
    // there are finitely many.
    while (!named.empty() || first) {
      ++result_.rounds;
      if (options_.progress) options_.progress->round = result_.rounds;
      Learn();
      Sought();
      named = Round(named, first);
      first = false;
    }
    return Finish();
  }

 private:
  unsigned Workers() const { return std::max(1u, options_.workers); }

  // Gives each nameless hash one slot in unknown_, shared by the entries that have it. The slots
  // hold for the whole harvest, as nothing is added or removed later; a hash that gets a name is
  // only marked. Three nameless entries with the same hash count as three unknown entries and one
  // unknown hash.
  void Index(const NameBase& names) {
    for (uint32_t a = 0; a < archives_.size(); ++a) {
      const std::vector<EntryRecord>& records = archives_[a].table.records;
      for (uint32_t i = 0; i < records.size(); ++i) {
        Entry entry;
        entry.archive = a;
        entry.index = i;
        entry.record = &records[i];
        if (const std::optional<size_t> line = names.Find(records[i].hash)) entry.name = names.Line(*line);
        entries_.push_back(std::move(entry));
      }
    }
    std::map<uint32_t, uint32_t> slots;
    for (uint32_t e = 0; e < entries_.size(); ++e) {
      Entry& entry = entries_[e];
      if (!entry.name.empty()) continue;
      const auto [it, added] = slots.emplace(entry.record->hash, static_cast<uint32_t>(unknown_.size()));
      if (added) unknown_.push_back({entry.record->hash, {}, false});
      entry.slot = it->second;
      unknown_[it->second].entries.push_back(e);
      ++result_.unknown_entries;
    }
    result_.unknown_hashes = static_cast<uint32_t>(unknown_.size());
  }

  // The hashes still unknown, and those with a name.
  void Sought() {
    std::vector<uint32_t> hashes;
    slot_of_place_.clear();
    for (uint32_t s = 0; s < unknown_.size(); ++s) {
      if (unknown_[s].named) continue;
      hashes.push_back(unknown_[s].hash);
      // Grows in step with the hashes, so that a place among the sought ones leads back to its
      // slot: with slots 0 and 2 open, place 1 is slot 2.
      slot_of_place_.push_back(s);
    }
    sought_ = SoughtHashes(hashes);
    std::vector<uint32_t> named;
    for (const Entry& e : entries_) {
      if (!e.name.empty()) named.push_back(e.record->hash);
    }
    known_ = SoughtHashes(named);
  }

  // Counts the open hashes as of the last Sought. Naming does not lower it, so within a round it
  // matches the set the families were tried on.
  uint32_t Unnamed() const { return static_cast<uint32_t>(slot_of_place_.size()); }

  // Each step feeds the next: the knowledge gives the extensions, those the odds, and the odds the
  // figure for each kept string. The views in known_names_ point into the entries' names, which
  // stay put because Take writes only to entries that had none.
  void Learn() {
    std::set<std::string_view> names;
    for (const Entry& e : entries_) {
      if (!e.name.empty()) names.insert(e.name);
    }
    known_names_.assign(names.begin(), names.end());
    knowledge_.Learn(known_names_, [this](std::string_view s) { return strings_.Holds(s); });
    odds_.Learn(entries_, unknown_, knowledge_.extensions());
    string_agreeing_.resize(strings_sorted_.size());
    for (size_t i = 0; i < strings_sorted_.size(); ++i) string_agreeing_[i] = odds_.AgreeingOf(strings_sorted_[i]);
  }

  // One round of families on what the last one named; returns the entries it names.
  std::vector<uint32_t> Round(const std::vector<uint32_t>& named_entries, bool first) {
    const RoundView view{knowledge_, strings_sorted_, string_marks_, string_agreeing_, entries_, sought_,
                         slot_of_place_, known_, odds_, archives_};
    std::set<std::string> new_names_set, new_folders_set;
    for (uint32_t e : named_entries) {
      new_names_set.insert(entries_[e].name);
      // Goes up to the top and includes it: "a/b/c.dds" adds "a/b", "a" and "". The test for the
      // end comes after the insertion for that reason.
      for (std::string_view f = FolderOf(entries_[e].name);; f = FolderOf(f)) {
        new_folders_set.insert(std::string(f));
        if (f.empty()) break;
      }
    }
    const std::vector<std::string> new_names(new_names_set.begin(), new_names_set.end());
    std::vector<std::string> new_folders;
    for (const std::string& f : new_folders_set) {
      // Folders merely passed on the way up, with no names listed in them, are left out.
      if (!knowledge_.NamesIn(f).empty()) new_folders.push_back(f);
    }
    std::vector<std::string> roots = knowledge_.roots();
    // A folder becomes a root by adding the separator, so that a kept string can follow it
    // directly.
    for (const std::string& f : knowledge_.folders()) roots.push_back(f + knowledge_.separator());

    // The roots the names teach take every kept string; the roots of the data's own leading
    // folders only the strings the game wrote.
    // A root costs a candidate a kept string: the run tries them within kRootCandidates, the
    // roots the names teach first, then the data's own by how many strings they lead.
    size_t written = 0;
    for (uint8_t m : string_marks_) written += (m & harvest::kWritten) != 0;
    const size_t other = string_marks_.size() - written;
    std::vector<std::string> plain_roots, extension_roots, other_roots;
    // Charges a root's cost against the limit for the whole harvest. A refused root is neither
    // charged nor marked as tried, and a cheaper one after it may still fit.
    auto within = [this](size_t cost) {
      if (root_candidates_ + cost > kRootCandidates) {
        result_.roots_capped = true;
        return false;
      }
      root_candidates_ += cost;
      return true;
    };
    // The top too, for the strings that stand whole but for their extension or number.
    if (!tried_extension_roots_.count("") && within(string_marks_.size())) {
      tried_extension_roots_.insert("");
      extension_roots.push_back("");
    }
    // Each root is charged by group of strings: with 1,000 kept, 600 of them written, a new root
    // costs 600, 1,000 and 400 candidates. The look into the tried set comes first, so a root
    // tried before is neither charged again nor able to set roots_capped.
    for (const std::string& r : roots) {
      if (!tried_roots_.count(r) && within(written)) {
        tried_roots_.insert(r);
        plain_roots.push_back(r);
      }
      if (!tried_extension_roots_.count(r) && within(string_marks_.size())) {
        tried_extension_roots_.insert(r);
        extension_roots.push_back(r);
      }
      if (!tried_other_roots_.count(r) && within(other)) {
        tried_other_roots_.insert(r);
        other_roots.push_back(r);
      }
    }
    // The kept strings do not change after the scan, so their own roots are asked for only once.
    // Those the names taught as well are in the tried set by now and are skipped.
    if (first) {
      for (const std::string& r : harvest::DataRoots(view)) {
        if (!tried_roots_.count(r) && within(written)) {
          tried_roots_.insert(r);
          plain_roots.push_back(r);
        }
      }
    }
    std::vector<FamilyJob> jobs;
    auto add = [&jobs](std::vector<FamilyJob> more) { std::move(more.begin(), more.end(), std::back_inserter(jobs)); };
    add(harvest::RootJobs(view, plain_roots, false, true));
    add(harvest::RootJobs(view, other_roots, false, false));
    // The extension roots go in twice, for the written strings and for the others, which together
    // make up the full cost charged above. As separate jobs the two groups are also judged apart.
    add(harvest::RootJobs(view, extension_roots, true, true));
    add(harvest::RootJobs(view, extension_roots, true, false));
    add(harvest::HolderJobs(view, named_entries));
    add(harvest::SiblingJobs(view, new_folders));
    add(harvest::SeriesJobs(view, new_names));
    add(harvest::VocabularyJobs(view, new_names));
    add(harvest::ShapeJobs(view, new_folders));
    std::set<std::string> parents;
    for (const std::string& f : new_folders) {
      // The top has no parent and is left out; "tex/a" and "tex/b" give the one parent "tex".
      if (!f.empty()) parents.insert(std::string(FolderOf(f)));
    }
    add(harvest::CousinJobs(view, {parents.begin(), parents.end()}));
    add(harvest::AffixJobs(view, new_folders));
    add(harvest::StemJobs(view, named_entries));
    std::vector<std::string> word_folders;
    for (const std::string& f : new_folders) {
      // The words given stay the same through the harvest, so a folder gets them once, in the
      // first round that brings it up.
      if (word_folders_.insert(f).second) word_folders.push_back(f);
    }
    add(harvest::WordJobs(view, options_.words, word_folders));
    // Sized in advance because each job fills its own element by reference, from whichever worker
    // runs it.
    std::vector<Family> families(jobs.size());
    harvest::ForEachItem(jobs.size(), Workers(), [&](unsigned, size_t j) {
      families[j].method = jobs[j].method;
      families[j].key = jobs[j].key;
      FamilyTries tries(view, families[j]);
      jobs[j].run(tries);
      tries.Finish();
      if (options_.progress) options_.progress->candidates += families[j].candidates;
    });
    return Judge(families);
  }

  // Keeps the first hit of each hash still open and works out how many hits chance alone would
  // give the family. It changes nothing, so all families of a round are measured against the same
  // state before any name is taken.
  Judged Measure(size_t index, const Family& family) const {
    Judged j;
    j.family = index;
    std::set<uint32_t> seen;
    for (const CandidateHit& hit : family.hits) {
      if (unknown_[hit.slot].named || !seen.insert(hit.slot).second) continue;
      j.hits.push_back(&hit);
      const bool agrees = odds_.Agrees(entries_, unknown_[hit.slot], NameExtension(hit.name));
      j.agrees.push_back(agrees);
      j.agreeing += agrees;
    }
    j.expected = ExpectedChanceHits(family.candidates, Unnamed());
    // `agreeable` sums the agreeing hashes over all candidates, and a candidate meets a given hash
    // by chance once in kHashValues tries, so the quotient is the number of agreeing chance hits.
    j.expected_agreeing = family.agreeable / kHashValues;
    return j;
  }

  // Decides each family of one round, then takes their names, the surest families first;
  // returns the entries named.
  std::vector<uint32_t> Judge(std::vector<Family>& families) {
    std::vector<Judged> judged;
    std::map<HarvestMethod, uint64_t> group;
    for (size_t f = 0; f < families.size(); ++f) {
      MethodFigures& m = result_.methods[static_cast<size_t>(families[f].method)];
      m.candidates += families[f].candidates;
      ++m.families;
      result_.candidates += families[f].candidates;
      // Only families that tried something count towards their method's group: 40 families of
      // which 25 had candidates make a group of 25.
      if (families[f].candidates > 0) ++group[families[f].method];
      judged.push_back(Measure(f, families[f]));
    }
    const OddsLimits& limits = options_.odds;
    for (Judged& j : judged) {
      const uint64_t g = group[families[j.family].method];
      if (OddsAllow(j.expected, j.hits.size(), g, limits)) {
        j.take = Taking::kAll;
        // Capped at the hits, since no more names can be wrong than are taken.
        j.wrong = std::min(j.expected, static_cast<double>(j.hits.size()));
      } else if (OddsAllow(j.expected_agreeing, j.agreeing, g, limits)) {
        j.take = Taking::kAgreeing;
        j.wrong = std::min(j.expected_agreeing, static_cast<double>(j.agreeing));
      }
    }
    // Must come before the sorting, as it changes both the decision and the figures that Share
    // reads.
    Pool(families, judged);
    std::vector<Judged*> order;
    for (Judged& j : judged) order.push_back(&j);
    // Taken families go first, the smallest share leading, so a hash hit by several gets its name
    // from the surest. The untaken come last, when many of their hits may already be settled and
    // need no doubtful entry.
    std::stable_sort(order.begin(), order.end(), [](const Judged* a, const Judged* b) {
      return (a->take != Taking::kNone) > (b->take != Taking::kNone) ||
             ((a->take != Taking::kNone) == (b->take != Taking::kNone) && a->Share() < b->Share());
    });
    std::vector<uint32_t> named;
    for (Judged* j : order) Take(families[j->family], *j, named);
    return named;
  }

  // The families of a method that are not taken one by one are taken together when, pooled,
  // their chance hits are a small share of their hits.
  void Pool(const std::vector<Family>& families, std::vector<Judged>& judged) const {
    std::map<HarvestMethod, std::vector<Judged*>> rest;
    for (Judged& j : judged) {
      if (j.take == Taking::kNone) rest[families[j.family].method].push_back(&j);
    }
    for (auto& [method, members] : rest) {
      double expected = 0, expected_agreeing = 0;
      uint64_t hits = 0, agreeing = 0;
      for (const Judged* j : members) {
        expected += j->expected;
        expected_agreeing += j->expected_agreeing;
        hits += j->hits.size();
        agreeing += j->agreeing;
      }
      Taking take = Taking::kNone;
      // The pool is weighed as a single family, hence the 1. When it fails too, its members stay
      // untaken and their hits become doubtful.
      if (OddsAllow(expected, hits, 1, options_.odds)) {
        take = Taking::kAll;
      } else if (OddsAllow(expected_agreeing, agreeing, 1, options_.odds)) {
        take = Taking::kAgreeing;
      }
      if (take == Taking::kNone) continue;
      const double total = take == Taking::kAll ? expected : expected_agreeing;
      const double count = static_cast<double>(take == Taking::kAll ? hits : agreeing);
      for (Judged* j : members) {
        j->take = take;
        // The pool's expected wrong names, shared out by hits.
        j->wrong = total * static_cast<double>(take == Taking::kAll ? j->hits.size() : j->agreeing) / count;
        // Take divides this by the hits to get the chance that a doubtful name is wrong, so the
        // pool's rate is written back here. With 0.6 expected over 12 counted hits, a member with
        // 5 hits is given 0.25, and its doubtful names 0.05.
        j->expected = j->expected_agreeing = total / count * static_cast<double>(j->hits.size());
      }
    }
  }

  // Names the hashes this family may take and files its other hits as doubtful. A hash named by a
  // surer family since Measure is passed over, and a refused name leaves its hash open for another
  // candidate. Every entry that shares the hash gets the name and goes into `named`, on which the
  // next round builds.
  void Take(const Family& family, const Judged& j, std::vector<uint32_t>& named) {
    const std::string label = family.Label();
    MethodFigures& m = result_.methods[static_cast<size_t>(family.method)];
    size_t taken = 0;
    for (size_t k = 0; k < j.hits.size(); ++k) {
      const CandidateHit& hit = *j.hits[k];
      Unknown& u = unknown_[hit.slot];
      if (u.named) continue;
      if (RefusedName(hit.name)) {
        refused_unsafe_.insert(hit.name);
        continue;
      }
      const bool take = j.take == Taking::kAll || (j.take == Taking::kAgreeing && j.agrees[k]);
      if (!take) {
        const double chance = std::min(1.0, j.expected / std::max<size_t>(1, j.hits.size()));
        Doubt(hit, label, chance, j.agrees[k]);
        continue;
      }
      ++taken;
      u.named = true;
      result_.found.push_back({hit.name, u.hash, family.method, label});
      ++m.named;
      for (uint32_t e : u.entries) {
        entries_[e].name = hit.name;
        named.push_back(e);
      }
      if (options_.progress) options_.progress->named += u.entries.size();
    }
    // The family's expected wrong names are added once, however many it gave; a family whose hits
    // all went to surer ones adds nothing.
    if (taken > 0) {
      m.expected_wrong += j.wrong;
      result_.expected_wrong += j.wrong;
    }
  }

  // A hash may have several doubtful names, so the key is slot and name together. When the same
  // name comes from several families, the one with the smallest chance of being wrong is kept with
  // its label.
  void Doubt(const CandidateHit& hit, const std::string& label, double chance, bool agrees) {
    auto [it, added] = doubtful_.try_emplace({hit.slot, hit.name});
    if (added || chance < it->second.chance_wrong)
      it->second = {hit.name, unknown_[hit.slot].hash, label, chance, agrees};
  }

  HarvestResult Finish() {
    for (const Unknown& u : unknown_) {
      if (u.named) result_.named_entries += static_cast<uint32_t>(u.entries.size());
    }
    // Left to the end because a hash doubted in one round may be named in a later one.
    for (auto& [key, d] : doubtful_) {
      if (!unknown_[key.first].named) result_.doubtful.push_back(std::move(d));
    }
    std::stable_sort(result_.doubtful.begin(), result_.doubtful.end(),
                     [](const DoubtfulName& a, const DoubtfulName& b) { return a.chance_wrong < b.chance_wrong; });
    result_.refused_unsafe = static_cast<uint32_t>(refused_unsafe_.size());
    result_.strings_dropped = strings_.dropped() || tokens_.dropped();
    return std::move(result_);
  }

  const std::vector<HarvestArchive>& archives_;
  const HarvestOptions& options_;
  std::vector<Entry> entries_;
  std::vector<Unknown> unknown_;
  SoughtHashes sought_, known_;
  std::vector<uint32_t> slot_of_place_;
  // The kept strings and tokens are held elsewhere as views into these stores, which therefore
  // have to last as long as the entries.
  StringStore strings_, tokens_;
  std::vector<std::string_view> strings_sorted_;
  std::vector<uint8_t> string_marks_;
  // Goes by the same index as strings_sorted_ and string_marks_, and is worked out again at each
  // Learn.
  std::vector<double> string_agreeing_;
  std::vector<std::string_view> known_names_;
  NameKnowledge knowledge_;
  harvest::ContentOdds odds_;
  // What earlier rounds have tried. The roots have a set for each group of strings, because the
  // limit may admit a root for one group and refuse it for another.
  std::set<std::string> tried_roots_, tried_extension_roots_, tried_other_roots_, word_folders_;
  uint64_t root_candidates_ = 0;  // the kept strings tried under roots so far
  std::map<std::pair<uint32_t, std::string>, DoubtfulName> doubtful_;
  std::set<std::string> refused_unsafe_;
  HarvestResult result_;
};

}  // namespace

HarvestResult HarvestNames(const std::vector<HarvestArchive>& archives, const NameBase& names,
                           const HarvestOptions& options) {
  return Harvester(archives, names, options).Run();
}

}  // namespace zond
