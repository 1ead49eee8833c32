/*
 * Feeds the bytes of each entry and source through a ScanSink into the path and token scanners,
 * and looks up the hash of each string they report among the unknown hashes. Each worker keeps its
 * own counts and hits, so trying a name takes no lock here; Gather merges them once all items are
 * done. The string stores, the two running totals and the failure list are shared by the workers.
 * Each found string carries an order number made from its item and its place there, so the merge
 * picks the same first hit whichever worker met it.
 */
#include "archive/names/harvest_scan.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_set>

#include "archive/names/content_signature.h"
#include "archive/inflate/entry_content.h"
#include "archive/names/name_candidates.h"
#include "archive/names/name_hash_steps.h"
#include "archive/names/path_scanner.h"
#include "archive/names/token_scanner.h"
#include "platform/parallel_for.h"
#include "archive/names/piped_sink.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"

namespace zond::harvest {
namespace {

// Compressed entries from this size on are scanned on a thread of their own while they are
// inflated: the largest entries take longest, and the run waits for the last of them.
constexpr uint32_t kPipedEntrySize = uint32_t{4} << 20;
constexpr size_t kSourcePiece = size_t{1} << 20;

// Stored or small entries are scanned on the calling thread. The others go through the pipe, which
// has to be finished before returning because callers go on to use the sink themselves.
void ReadInto(const ByteSource& source, const EntryRecord& record, Sink& sink) {
  if (IsStored(record) || record.size < kPipedEntrySize) {
    ReadEntryContent(source, record, sink);
    return;
  }
  PipedSink piped(sink);
  ReadEntryContent(source, record, piped);
  piped.Finish();
}

// A read of zero bytes ends the source. The one buffer is overwritten by the next read, so a sink
// must not hold on to the pointer it was given.
void ReadSource(const HarvestSource& source, Sink& sink, HarvestProgress* progress) {
  std::string piece(kSourcePiece, '\0');
  while (const size_t n = source.read(piece.data(), piece.size())) {
    sink.Append(piece.data(), n);
    if (progress) progress->bytes_read += n;
  }
}

// One scan family as one worker sees it: distinct candidates in a sketch, and the first hit
// of each unknown hash.
struct WorkerFamily {
  DistinctCounter distinct;
  std::unordered_map<uint32_t, CandidateHit> hits;  // by slot
};

class Worker {
 public:
  explicit Worker(const ScanInputs& in) : in_(in) {}

  // Every name counts towards the distinct total, hit or not. MayHold weeds out most misses
  // cheaply and Find settles the rest. The lowest order wins for a slot: a hit of order 3 replaces
  // one of order 5, while an equal order leaves the earlier hit in place.
  void Try(WorkerFamily& family, std::string_view name, uint64_t order) {
    const uint32_t hash = HashName(std::string(name));
    family.distinct.Add(hash);
    if (!in_.unknown.MayHold(hash)) return;
    const std::optional<uint32_t> place = in_.unknown.Find(hash);
    if (!place) return;
    const uint32_t slot = in_.slot_of_place[*place];
    const auto it = family.hits.find(slot);
    if (it == family.hits.end() || it->second.seq > order) family.hits[slot] = {order, slot, std::string(name)};
  }

  const ScanInputs& in_;
  WorkerFamily verbatim, variant, suffix;
  // The tokens this worker kept lately, as kept in the shared store: a text repeats its
  // words, and every worker would otherwise take the store's lock for the commonest of them.
  // Used by one thread at a time (a piped entry's scan runs while its worker only inflates).
  std::unordered_set<std::string_view> recent_tokens;
  static constexpr size_t kRecentTokens = 8192;
};

// Feeds an entry's bytes to the scanners and keeps its head.
class ScanSink : public Sink {
 public:
  ScanSink(PathScanner& paths, std::function<void()> restart) : paths_(paths), restart_(std::move(restart)) {}
  // The content starts again from its first byte, so everything drawn from the earlier attempt
  // goes, including what restart_ clears in the entry; otherwise the head and the lists would mix
  // two readings.
  void Restart() override {
    head_.clear();
    paths_.Reset();
    tokens_.reset();
    decided_ = false;
    text_ = false;
    restart_();
  }
  void Append(const char* data, size_t n) override {
    if (head_.size() < kSignatureHeadSize) head_.append(data, std::min(n, kSignatureHeadSize - head_.size()));
    // Decided once, on the first piece, since a token scanner has to see the content from its
    // beginning. The full size is not known here, so the guess is told of one byte more than the
    // head holds.
    if (!decided_) {
      decided_ = true;
      const std::string_view guess = GuessExtension(head_, head_.size() + 1);
      text_ = guess == ".txt" || guess == ".xml";
      if (token_found && text_) tokens_.emplace(true, token_found);
    }
    paths_.Feed(data, n);
    if (tokens_) tokens_->Feed(data, n);
  }
  void Finish() {
    paths_.Finish();
    if (tokens_) tokens_->Finish();
  }
  const std::string& head() const { return head_; }
  // Whether the content's first piece looks like text.
  bool text() const { return text_; }
  // Set it before the first Append, which decides whether tokens are scanned; left empty, none
  // are.
  std::function<void(std::string_view)> token_found;

 private:
  PathScanner& paths_;
  std::function<void()> restart_;
  std::optional<TokenScanner> tokens_;
  bool decided_ = false;
  bool text_ = false;
  std::string head_;
};

class Scanner {
 public:
  Scanner(std::vector<Entry>& entries, const ScanInputs& in) : entries_(entries), in_(in) {
    for (unsigned w = 0; w < std::max(1u, in.workers); ++w) workers_.emplace_back(in);
  }

  ScanOutcome Run() {
    // Largest first, for an even load; then the sources.
    std::vector<uint32_t> order(entries_.size());
    // Indices are sorted, not the entries, because an entry's index also makes its order numbers.
    for (uint32_t e = 0; e < order.size(); ++e) order[e] = e;
    std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
      return entries_[a].record->size > entries_[b].record->size;
    });
    if (in_.progress) {
      uint64_t total = 0;
      for (const Entry& e : entries_) total += e.record->size;
      for (const HarvestSource& s : in_.sources) total += s.size;
      in_.progress->bytes_total = total;
    }
    const size_t items = order.size() + in_.sources.size();
    ForEachItem(items, std::max(1u, in_.workers), [&](unsigned w, size_t k) {
      // Entries come first, then sources: with 10 entries and 2 sources, item 11 is source 1.
      if (k < order.size()) {
        ScanEntry(workers_[w], order[k]);
      } else {
        ScanSource(workers_[w], k - order.size());
      }
    });
    ScanOutcome outcome;
    Gather(outcome.verbatim, &Worker::verbatim);
    Gather(outcome.variant, &Worker::variant);
    Gather(outcome.suffix, &Worker::suffix);
    outcome.unreadable = std::move(unreadable_);
    // Workers add failures in whatever order they meet them; sorting makes the report repeatable,
    // entries before sources.
    std::sort(outcome.unreadable.begin(), outcome.unreadable.end(), [](const HarvestFailure& a, const HarvestFailure& b) {
      return std::tie(a.source, a.archive, a.index) < std::tie(b.source, b.archive, b.index);
    });
    return outcome;
  }

 private:
  // Merges the counters instead of adding their totals, so a name tried by two workers counts
  // once. The hits are moved out of the workers, and the final sort replaces the map's arbitrary
  // order.
  void Gather(Family& family, WorkerFamily Worker::*member) {
    DistinctCounter all;
    std::unordered_map<uint32_t, CandidateHit> first;
    for (Worker& w : workers_) {
      WorkerFamily& f = w.*member;
      all.Merge(f.distinct);
      for (auto& [slot, hit] : f.hits) {
        const auto it = first.find(slot);
        if (it == first.end() || it->second.seq > hit.seq) first[slot] = std::move(hit);
      }
    }
    family.candidates = all.Estimate();
    for (auto& [slot, hit] : first) family.hits.push_back(std::move(hit));
    std::sort(family.hits.begin(), family.hits.end(),
              [](const CandidateHit& a, const CandidateHit& b) { return a.seq < b.seq; });
  }

  // The string as it stands, its variants and its suffixes; kept for the later rounds.
  void Found(Worker& w, const FoundPath& found, uint64_t order, Entry* entry, bool written) {
    w.Try(w.verbatim, found.name, order);
    for (const std::string& v : NameVariants(found.name)) w.Try(w.variant, v, order);
    for (std::string_view s : NameSuffixes(found.name)) w.Try(w.suffix, s, order);
    const std::string_view kept = in_.strings.Add(found.name, written || found.wide ? kWritten : 0);
    // Only an entry has a folder to resolve a relative string against; a source passes null here.
    if (!entry || found.rooted || kept.empty() || entry->relatives_overflow) return;
    for (const KeptString& r : entry->relatives) {
      // Compares addresses, not characters, which relies on the store giving one copy for equal
      // texts. The same text with another `up` is a different string.
      if (r.text.data() == kept.data() && r.up == found.up) return;
    }
    // Past either limit the entry drops its whole list, as a partial one would look complete; the
    // flag tells later rounds to use RescanRelatives.
    if (entry->relatives.size() >= kRelativesPerEntry || relatives_++ >= kRelatives) {
      entry->relatives_overflow = true;
      entry->relatives.clear();
      return;
    }
    entry->relatives.push_back({kept, found.up});
  }

  // The store's copy of `token` (empty when the store is full); the worker's recent tokens
  // first, which hold only what the store already keeps.
  std::string_view KeptToken(Worker& w, std::string_view token) {
    if (const auto it = w.recent_tokens.find(token); it != w.recent_tokens.end()) return *it;
    const std::string_view kept = in_.tokens.Add(token);
    if (kept.empty()) return kept;
    if (w.recent_tokens.size() >= Worker::kRecentTokens) w.recent_tokens.clear();
    // Inserts the store's copy, since the set holds only views and the scanner's token need not
    // outlive the call.
    w.recent_tokens.insert(kept);
    return kept;
  }

  void Token(Worker& w, Entry* entry, std::string_view token) {
    const std::string_view kept = KeptToken(w, token);
    if (kept.empty() || !entry || entry->tokens.size() >= kTokensPerEntry) return;
    // Repeats are dropped before tokens_ is raised, so they use up none of the total shared by all
    // entries.
    if (std::find(entry->tokens.begin(), entry->tokens.end(), kept) != entry->tokens.end()) return;
    if (tokens_++ < kTokens) entry->tokens.push_back(kept);
  }

  void ScanEntry(Worker& w, uint32_t e) {
    Entry& entry = entries_[e];
    uint64_t seq = 0;
    // The entry's index fills the upper 32 bits and the string's count the lower: the fifth string
    // of entry 3 gets 3 * 2^32 + 4.
    const uint64_t base = uint64_t{e} << 32;
    // The path callback needs the sink and the sink needs the path scanner, so the pointer is
    // filled in once both exist, before any byte is fed.
    const ScanSink* text = nullptr;
    PathScanner paths([&](const FoundPath& found) { Found(w, found, base + seq++, &entry, text->text()); });
    ScanSink sink(paths, [&entry] {
      entry.relatives.clear();
      entry.relatives_overflow = false;
      entry.tokens.clear();
    });
    sink.token_found = [&](std::string_view t) { Token(w, &entry, t); };
    text = &sink;
    try {
      ReadInto(in_.archives[entry.archive].source, *entry.record, sink);
      entry.read_whole = true;
    } catch (const std::bad_alloc&) {
      // Running out of memory says nothing about the entry, so it is passed on and not listed as
      // unreadable.
      throw;
    } catch (const std::exception& failure) {
      std::lock_guard<std::mutex> lock(mutex_);
      unreadable_.push_back({entry.archive, entry.index, failure.what(), false});
    }
    sink.Finish();
    entry.head = sink.head().substr(0, kHeadBytes);
    // The guess made from the first piece only chose the scanners; this one uses the full head and
    // the real size, and is left unset for an entry not read to its end.
    if (entry.read_whole) entry.guess = GuessExtension(sink.head(), entry.record->size);
    // Added after a failure too, so that the progress still reaches its total.
    if (in_.progress) in_.progress->bytes_read += entry.record->size;
  }

  void ScanSource(Worker& w, size_t s) {
    uint64_t seq = 0;
    // Sources are numbered after all entries, so a name found in both is credited to the entry.
    const uint64_t base = (uint64_t{entries_.size()} + s) << 32;
    PathScanner paths([&](const FoundPath& found) { Found(w, found, base + seq++, nullptr, true); });
    ScanSink sink(paths, [] {});
    TokenScanner strings(false, [&](std::string_view t) { Token(w, nullptr, t); });
    try {
      // Hands each piece to both scanners. Restart has nothing to do because ReadSource only
      // appends.
      struct Both : Sink {
        ScanSink& a;
        TokenScanner& b;
        Both(ScanSink& a, TokenScanner& b) : a(a), b(b) {}
        void Append(const char* data, size_t n) override {
          a.Append(data, n);
          b.Feed(data, n);
        }
        void Restart() override {}
      } both(sink, strings);
      ReadSource(in_.sources[s], both, in_.progress);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& failure) {
      std::lock_guard<std::mutex> lock(mutex_);
      unreadable_.push_back({s, 0, failure.what(), true});
    }
    sink.Finish();
    strings.Finish();
  }

  std::vector<Entry>& entries_;
  const ScanInputs& in_;
  std::vector<Worker> workers_;
  std::atomic<size_t> relatives_{0};
  std::atomic<size_t> tokens_{0};
  std::mutex mutex_;
  std::vector<HarvestFailure> unreadable_;
};

}  // namespace

ScanOutcome ScanAll(std::vector<Entry>& entries, const ScanInputs& in) { return Scanner(entries, in).Run(); }

// Leaves the entry unchanged and applies no limit, so `found` may get the same string repeatedly.
// For a large compressed entry it can be called from the pipe's thread.
void RescanRelatives(const ByteSource& source, const Entry& entry,
                     const std::function<void(std::string_view text, unsigned up)>& found) {
  PathScanner paths([&](const FoundPath& f) {
    if (!f.rooted) found(f.name, f.up);
  });
  ScanSink sink(paths, [] {});
  try {
    ReadInto(source, *entry.record, sink);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // Read as far as it goes; the reading round reported it.
  }
  sink.Finish();
}

}  // namespace zond::harvest
