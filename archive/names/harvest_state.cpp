/*
 * Holds what the rounds after the reading share: judging whether an unknown entry's content suits
 * an extension, and trying candidate names against the unknown hashes. ContentOdds::Learn works
 * out for each extension how many unknown hashes it could belong to, and has to run before
 * AgreeingOf gives useful numbers. FamilyTries adds up such numbers for the names it tries and
 * records the hits, and its Finish turns the sums into the family's totals.
 */
#include "archive/names/harvest_state.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "archive/names/content_signature.h"
#include "archive/names/name_candidates.h"
#include "archive/names/name_hash_steps.h"
#include "namebase/hash_name.h"
#include "platform/parallel_for.h"

namespace zond::harvest {
namespace {

// Distinct hashes counted exactly up to this many, then in a sketch.
constexpr size_t kExactHashes = size_t{1} << 20;
// Known entries of an extension needed to learn its format.
constexpr size_t kFormatWitnesses = 3;
constexpr size_t kSignatureBytes = 4;

bool IsTextGuess(std::string_view guess) { return guess == ".txt" || guess == ".xml"; }

}  // namespace
}  // namespace zond::harvest

namespace zond {

// The table is indexed by the enumerator's value, so its order has to follow HarvestMethod.
const char* MethodName(HarvestMethod method) {
  static constexpr const char* kNames[kHarvestMethods] = {
      "verbatim", "variant", "suffix",     "root",  "root+ext", "holder",
      "sibling",  "series",  "vocabulary", "shape", "cousin", "affix", "stem"};
  return kNames[static_cast<size_t>(method)];
}

}  // namespace zond

namespace zond::harvest {

std::string Family::Label() const {
  return key.empty() ? MethodName(method) : std::string(MethodName(method)) + " " + key;
}

void ContentOdds::Learn(const std::vector<Entry>& entries, const std::vector<Unknown>& unknown,
                        const std::vector<std::string>& extensions) {
  // The formats of extensions the signature table cannot check, from the named entries.
  struct Witnesses {
    size_t count = 0;
    std::string signature;
    bool same_signature = true;
    bool all_text = true;
  };
  std::unordered_map<std::string, Witnesses> seen;
  for (const Entry& e : entries) {
    // Only an entry with both a name and complete content can show what its extension looks like.
    if (e.name.empty() || !e.read_whole) continue;
    const std::string ext = LowerAscii(NameExtension(e.name));
    if (ext.empty() || IsCheckableExtension(ext)) continue;
    Witnesses& w = seen[ext];
    const std::string signature = e.head.substr(0, kSignatureBytes);
    if (w.count++ == 0) w.signature = signature;
    // One entry with fewer than four bytes, or with other first bytes, rules out a signature for
    // this extension for good.
    w.same_signature = w.same_signature && signature.size() == kSignatureBytes && signature == w.signature;
    w.all_text = w.all_text && IsTextGuess(e.guess);
  }
  learned_.clear();
  for (const auto& [ext, w] : seen) {
    if (w.count < kFormatWitnesses) continue;
    // A shared signature is preferred to the text rule, being the narrower test: text files that
    // all start alike are learned by those bytes.
    if (w.same_signature) {
      learned_[ext] = {w.signature, false};
    } else if (w.all_text) {
      learned_[ext] = {"", true};
    }
  }
  // The unknown hashes of one entry counted by what its content is (read or not, its guess,
  // its first bytes): a class agrees with an extension or not as a whole.
  std::map<std::tuple<bool, std::string_view, std::string>, double> classes;
  std::vector<const Unknown*> shared;  // hashes of several entries, checked one by one
  for (const Unknown& u : unknown) {
    if (u.named || u.entries.empty()) continue;
    if (u.entries.size() > 1) {
      shared.push_back(&u);
      continue;
    }
    const Entry& e = entries[u.entries[0]];
    // Entries alike in these three respects get the same answer, so 500 of them cost one check for
    // each extension instead of 500.
    ++classes[{e.read_whole, e.guess, e.head.substr(0, kSignatureBytes)}];
  }
  agreeing_.clear();
  std::vector<std::string> all = extensions;
  for (const std::string_view e : CheckableExtensions()) all.emplace_back(e);
  for (const std::string& extension : all) {
    const std::string ext = LowerAscii(extension);
    // The same extension can come from both lists or differ only in case.
    if (agreeing_.count(ext)) continue;
    double n = 0;
    if (IsCheckableExtension(ext) || learned_.count(ext)) {
      for (const auto& [what, count] : classes) {
        Entry e;
        std::tie(e.read_whole, e.guess, e.head) = what;
        if (EntryAgrees(e, ext)) n += count;
      }
      for (const Unknown* u : shared) n += AgreesLower(entries, *u, ext);
    }
    agreeing_[ext] = n;
  }
}

// Expects `ext` in lower case. The signature table decides where it can, then the learned formats;
// content not read whole or an extension without a rule never agrees. A head shorter than the
// signature does not match.
bool ContentOdds::EntryAgrees(const Entry& e, std::string_view ext) const {
  if (!e.read_whole) return false;
  if (IsCheckableExtension(ext)) return ExtensionFitsGuess(e.guess, ext);
  const auto it = learned_.find(std::string(ext));
  if (it == learned_.end()) return false;
  if (it->second.text) return IsTextGuess(e.guess);
  return e.head.compare(0, it->second.signature.size(), it->second.signature) == 0;
}

bool ContentOdds::Agrees(const std::vector<Entry>& entries, const Unknown& u,
                         std::string_view extension) const {
  return AgreesLower(entries, u, LowerAscii(extension));
}

bool ContentOdds::AgreesLower(const std::vector<Entry>& entries, const Unknown& u, std::string_view ext) const {
  // Without the check for no entries, all_of would be true for an empty list.
  if (ext.empty() || u.entries.empty()) return false;
  return std::all_of(u.entries.begin(), u.entries.end(),
                     [&](uint32_t e) { return EntryAgrees(entries[e], ext); });
}

// Gives 0 for a name without an extension and for an extension that Learn did not cover.
double ContentOdds::AgreeingOf(std::string_view name) const {
  const std::string_view extension = NameExtension(name);
  if (extension.empty()) return 0;
  const auto it = agreeing_.find(LowerAscii(extension));
  return it == agreeing_.end() ? 0 : it->second;
}

// Without threads the items run in order as worker 0, so per-worker state needs at least one slot.
void ForEachItem(size_t count, unsigned workers, const std::function<void(unsigned, size_t)>& work) {
  if (workers > 1 && count > 1) return platform::ParallelFor(count, workers, work);
  for (size_t i = 0; i < count; ++i) work(0, i);
}

// `state` has to be the hash state after `head`, so that only `rest` is hashed; where the steps do
// not match the library, the whole name is hashed instead. Returns whether the name hit an unknown
// hash.
bool FamilyTries::Try(uint32_t state, std::string_view head, std::string_view rest, double agreeing) {
  uint32_t hash;
  if (StepsMatchLibrary()) {
    hash = HashSteps(state, rest);
  } else {
    name_.assign(head).append(rest);
    hash = HashName(name_);
  }
  ++tries_;
  agreeing_ += agreeing;
  // The names are taken to be distinct already, so tries_ is the count and no hash is kept.
  if (made_distinct_) {
  } else if (sketch_) {
    sketch_->Add(hash);
  } else {
    hashes_.push_back(hash);
    if (hashes_.size() >= kExactHashes) {
      sketch_.emplace();
      // The hashes so far move into the sketch, so names tried before the switch still count.
      for (uint32_t h : hashes_) sketch_->Add(h);
      hashes_.clear();
      hashes_.shrink_to_fit();
    }
  }
  return view_.unknown.MayHold(hash) && Hit(hash, head, rest);
}

bool FamilyTries::Hit(uint32_t hash, std::string_view head, std::string_view rest) {
  const std::optional<uint32_t> place = view_.unknown.Find(hash);
  if (!place) return false;
  name_.assign(head).append(rest);
  // tries_ was raised before this call, so the first name tried has sequence number 1.
  family_.hits.push_back({tries_, view_.slot_of_place[*place], name_});
  return true;
}

// `agreeing` is matched to `rests` by position and has to be at least as long.
void FamilyTries::TryEach(uint32_t state, std::string_view head, const std::vector<std::string>& rests,
                          const std::vector<double>& agreeing) {
  if (!made_distinct_ || !StepsMatchLibrary()) {
    for (size_t x = 0; x < rests.size(); ++x) Try(state, head, rests[x], agreeing[x]);
    return;
  }
  // As Try one after another, with nothing to keep but the count: the hashes of the rests
  // are independent, so the processor makes them side by side.
  for (size_t x = 0; x < rests.size(); ++x) {
    const uint32_t hash = HashSteps(state, rests[x]);
    ++tries_;
    agreeing_ += agreeing[x];
    if (view_.unknown.MayHold(hash)) Hit(hash, head, rests[x]);
  }
}

bool FamilyTries::Try(std::string_view name, double agreeing) { return Try(NameHead(""), {}, name, agreeing); }

// Looks among known hashes as well as unknown ones, and records neither a try nor a hit.
bool FamilyTries::Present(std::string_view name) const {
  const uint32_t hash = HashName(std::string(name));
  return view_.unknown.Find(hash).has_value() || view_.known.Find(hash).has_value();
}

// Call once, after the last try, as it adds to the family's totals.
void FamilyTries::Finish() {
  uint64_t distinct;
  if (made_distinct_) {
    distinct = tries_;
  } else if (sketch_) {
    distinct = sketch_->Estimate();
  } else {
    std::sort(hashes_.begin(), hashes_.end());
    distinct = static_cast<uint64_t>(std::unique(hashes_.begin(), hashes_.end()) - hashes_.begin());
  }
  family_.candidates += distinct;
  // Scales the sum down to distinct names: 100 tries adding up to 300, of which 80 are distinct,
  // give 300 * 80 / 100 = 240.
  family_.agreeable += tries_ == 0 ? 0 : agreeing_ * static_cast<double>(distinct) / static_cast<double>(tries_);
  hashes_.clear();
}

}  // namespace zond::harvest
