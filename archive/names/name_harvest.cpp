#include "archive/names/name_harvest.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>

#include "archive/inflate/entry_content.h"
#include "archive/names/content_signature.h"
#include "archive/names/name_candidates.h"
#include "archive/names/path_scanner.h"
#include "archive/names/piped_sink.h"
#include "archive/output/output_path.h"
#include "namebase/hash_index.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"
#include "platform/parallel_for.h"

namespace zond {
namespace {

constexpr size_t kMaxFileNames = size_t{1} << 20;  // kept for the folder x file name tries
constexpr size_t kBatch = size_t{1} << 18;          // hashes a worker collects before merging
// The relative strings kept per unknown entry, and in all, to be placed in the entry's folder
// once it has a name; an entry that holds more is read again instead.
constexpr size_t kRelativesPerEntry = 64;
constexpr size_t kRelatives = size_t{1} << 20;
// Compressed entries from this size on are scanned on a thread of their own while they are
// inflated: the largest entries take longest, and the run waits for the last of them.
constexpr uint32_t kPipedEntrySize = uint32_t{4} << 20;

void ReadInto(const ByteSource& source, const EntryRecord& record, Sink& sink) {
  if (IsStored(record) || record.size < kPipedEntrySize) {
    ReadEntryContent(source, record, sink);
    return;
  }
  PipedSink piped(sink);
  ReadEntryContent(source, record, piped);
  piped.Finish();
}

// The distinct hashes tried, counted exactly, in shards by their top bits: a worker's batch is
// sorted and each shard's run of it appended to that shard, which is sorted again only when it
// has doubled since; so merges seldom wait for each other, and the last count is parallel.
class DistinctHashes {
 public:
  void Merge(std::vector<uint32_t>& batch) {
    std::sort(batch.begin(), batch.end());
    batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
    for (auto from = batch.begin(); from != batch.end();) {
      const uint32_t s = *from >> kShiftToShard;
      const auto to = std::upper_bound(from, batch.end(), ((s + 1) << kShiftToShard) - 1);
      Shard& shard = shards_[s];
      std::lock_guard<std::mutex> lock(shard.mutex);
      shard.hashes.insert(shard.hashes.end(), from, to);
      if (shard.hashes.size() > 2 * shard.compacted + kBatch / kShards) Compact(shard);
      from = to;
    }
    batch.clear();
  }
  uint64_t Count(unsigned workers) {
    platform::ParallelFor(kShards, workers, [this](unsigned, size_t s) { Compact(shards_[s]); });
    uint64_t n = 0;
    for (const Shard& shard : shards_) n += shard.hashes.size();
    return n;
  }

 private:
  static constexpr size_t kShards = 64;
  static constexpr int kShiftToShard = 26;  // 32 - log2(kShards)
  struct Shard {
    std::mutex mutex;
    std::vector<uint32_t> hashes;
    size_t compacted = 0;
  };
  static void Compact(Shard& shard) {
    std::sort(shard.hashes.begin(), shard.hashes.end());
    shard.hashes.erase(std::unique(shard.hashes.begin(), shard.hashes.end()), shard.hashes.end());
    shard.compacted = shard.hashes.size();
  }

  std::array<Shard, kShards> shards_;
};

struct Hit {
  uint64_t order;  // the entry's place in the archives, or the derivation's
  uint64_t seq;    // within it
  uint32_t slot;
  std::string name;
  bool verbatim;
};

// An unknown hash: what its entries' contents are, and whether it has a name now.
struct Unknown {
  uint32_t hash = 0;
  std::vector<uint32_t> entries;
  std::vector<std::string_view> guesses;  // GuessExtension of each entry's content
  bool named = false;
};

// A path found in an unknown entry that means something only in the entry's own folder.
struct Relative {
  std::string name;
  unsigned up = 0;
};

struct Entry {
  uint32_t archive;
  uint32_t index;
  const EntryRecord* record;
  std::optional<uint32_t> slot;  // when unknown
  std::string name;              // known or found; empty while unknown
  std::vector<Relative> relatives;
  bool relatives_overflow = false;
};

// One worker's tries: the hashes it tried (merged into the distinct count in batches), its
// hits, and the file names it saw.
class Tester {
 public:
  Tester(const HashIndex& unknown, DistinctHashes& distinct, size_t file_name_room)
      : file_name_room(file_name_room), unknown_(unknown), distinct_(distinct) {}
  void Try(std::string name, bool verbatim, uint64_t order, uint64_t& seq) {
    const uint32_t hash = HashName(name);
    batch_.push_back(hash);
    if (batch_.size() >= kBatch) distinct_.Merge(batch_);
    if (const std::optional<uint32_t> slot = unknown_.Find(hash))
      hits.push_back({order, seq++, *slot, std::move(name), verbatim});
  }
  void Flush() { distinct_.Merge(batch_); }

  std::vector<Hit> hits;
  std::unordered_set<std::string> file_names;
  const size_t file_name_room;  // this worker's share of kMaxFileNames

 private:
  const HashIndex& unknown_;
  DistinctHashes& distinct_;
  std::vector<uint32_t> batch_;
};

// Feeds an entry's bytes to the scanner and keeps the head of an unknown entry.
class ScanSink : public Sink {
 public:
  ScanSink(PathScanner& scanner, bool keep_head, std::function<void()> forget)
      : scanner_(scanner), keep_head_(keep_head), forget_(std::move(forget)) {}
  // The inflater starts the entry again: what this entry gave so far is forgotten (the
  // hashes already tried stay counted as candidates).
  void Restart() override {
    head_.clear();
    scanner_.Reset();
    forget_();
  }
  void Append(const char* data, size_t n) override {
    if (keep_head_ && head_.size() < kSignatureHeadSize)
      head_.append(data, std::min(n, kSignatureHeadSize - head_.size()));
    scanner_.Feed(data, n);
  }
  const std::string& head() const { return head_; }

 private:
  PathScanner& scanner_;
  bool keep_head_;
  std::function<void()> forget_;
  std::string head_;
};

class Harvest {
 public:
  Harvest(const std::vector<HarvestArchive>& archives, const NameBase& names,
          const HarvestOptions& options)
      : archives_(archives), options_(options) {
    Index(names);
  }

  HarvestResult Run() {
    std::vector<uint32_t> to_scan(entries_.size());
    for (uint32_t e = 0; e < entries_.size(); ++e) to_scan[e] = e;
    std::vector<uint32_t> to_place;
    bool full = true;
    while (!to_scan.empty() || !to_place.empty() || HasUntriedFolders()) {
      ++result_.rounds;
      std::vector<Hit> hits = Scan(to_scan, full);
      AppendHits(hits, Place(to_place));
      AppendHits(hits, Derive());
      to_scan.clear();
      to_place.clear();
      // A newly named entry's relative strings are placed in its folder: kept from the first
      // reading, or read again when there were too many to keep.
      for (uint32_t e : Accept(hits)) (entries_[e].relatives_overflow ? to_scan : to_place).push_back(e);
      full = false;
    }
    return Finish();
  }

 private:
  void Index(const NameBase& names) {
    for (uint32_t a = 0; a < archives_.size(); ++a) {
      const std::vector<EntryRecord>& records = archives_[a].table.records;
      for (uint32_t i = 0; i < records.size(); ++i) {
        Entry entry{a, i, &records[i], std::nullopt, {}, {}, false};
        if (const std::optional<size_t> line = names.Find(records[i].hash)) {
          entry.name = names.Line(*line);
          NoteFolder(entry.name);
        }
        entries_.push_back(std::move(entry));
      }
    }
    unknown_index_.Reserve(entries_.size());
    for (uint32_t e = 0; e < entries_.size(); ++e) {
      Entry& entry = entries_[e];
      if (!entry.name.empty()) continue;
      const uint32_t hash = entry.record->hash;
      std::optional<uint32_t> slot = unknown_index_.Find(hash);
      if (!slot) {
        slot = static_cast<uint32_t>(unknown_.size());
        unknown_index_.Insert(hash, *slot);
        unknown_.push_back({hash, {}, {}, false});
      }
      entry.slot = slot;
      unknown_[*slot].entries.push_back(e);
      ++result_.unknown_entries;
    }
    result_.unknown_hashes = static_cast<uint32_t>(unknown_.size());
  }

  void NoteFolder(std::string_view name) {
    const std::string_view folder = FolderOf(name);
    if (!folder.empty() && known_folders_.insert(std::string(folder)).second)
      folders_.emplace_back(folder);
  }
  bool HasUntriedFolders() const { return folders_tried_ < folders_.size() && !file_names_.empty(); }

  // Reads the entries (all in the first round, largest first for an even load), tries every
  // string they hold; later rounds only place the relative strings of newly named entries.
  std::vector<Hit> Scan(const std::vector<uint32_t>& chosen, bool full) {
    std::vector<uint32_t> order = chosen;
    std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
      return entries_[a].record->size > entries_[b].record->size;
    });
    const unsigned workers = std::max(1u, options_.workers);
    std::vector<Tester> testers(workers, Tester(unknown_index_, distinct_, kMaxFileNames / workers));
    std::vector<std::string_view> guesses(full ? entries_.size() : 0);
    platform::ParallelFor(order.size(), workers, [&](unsigned w, size_t k) {
      const uint32_t e = order[k];
      const std::string_view guess = ScanEntry(testers[w], e, full);
      if (full) guesses[e] = guess;
    });
    std::vector<Hit> hits = Gather(testers);
    for (Tester& t : testers) {
      for (const std::string& f : t.file_names) {
        if (file_names_.size() < kMaxFileNames) file_names_.push_back(f);
      }
    }
    if (full) {
      std::sort(file_names_.begin(), file_names_.end());
      file_names_.erase(std::unique(file_names_.begin(), file_names_.end()), file_names_.end());
      for (uint32_t e = 0; e < entries_.size(); ++e) {
        if (entries_[e].slot) unknown_[*entries_[e].slot].guesses.push_back(guesses[e]);
      }
    }
    return hits;
  }

  // The entry's guessed extension ("" for a named entry or one that could not be read).
  std::string_view ScanEntry(Tester& tester, uint32_t e, bool full) {
    Entry& entry = entries_[e];
    const std::string folder(FolderOf(entry.name));
    const bool named = !entry.name.empty();
    uint64_t seq = 0;
    PathScanner scanner([&](const FoundPath& found) {
      if (full) TryFound(tester, found, e, seq);
      if (found.rooted || !IsCheckableExtension(NameExtension(found.name))) return;
      if (named) {
        if (std::optional<std::string> placed = InFolder(folder, found.name, found.up))
          tester.Try(std::move(*placed), false, e, seq);
      } else if (full) {
        Keep(entry, found);
      }
    });
    const size_t hits_before = tester.hits.size();
    ScanSink sink(scanner, full && entry.slot.has_value(), [&] {
      tester.hits.erase(tester.hits.begin() + static_cast<ptrdiff_t>(hits_before), tester.hits.end());
      entry.relatives.clear();
      entry.relatives_overflow = false;
    });
    bool whole = true;
    try {
      ReadInto(archives_[entry.archive].source, *entry.record, sink);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& failure) {
      whole = false;
      if (full) {
        std::lock_guard<std::mutex> lock(mutex_);
        result_.unreadable.push_back({entry.archive, entry.index, failure.what()});
      }
    }
    scanner.Finish();
    if (!full || !entry.slot || !whole) return {};
    return GuessExtension(sink.head(), entry.record->size);
  }

  // Keeps a relative string of an unknown entry for when it has a name (once each).
  void Keep(Entry& entry, const FoundPath& found) {
    if (entry.relatives_overflow) return;
    for (const Relative& r : entry.relatives) {
      if (r.up == found.up && r.name == found.name) return;
    }
    if (entry.relatives.size() >= kRelativesPerEntry || kept_relatives_++ >= kRelatives) {
      entry.relatives_overflow = true;
      entry.relatives.clear();
      return;
    }
    entry.relatives.push_back({std::string(found.name), found.up});
  }

  // The string itself, then, when its extension can be checked against content, its variants,
  // its suffixes and its file name for the folder tries.
  void TryFound(Tester& tester, const FoundPath& found, uint32_t e, uint64_t& seq) {
    tester.Try(std::string(found.name), true, e, seq);
    if (!IsCheckableExtension(NameExtension(found.name))) return;
    for (std::string& v : NameVariants(found.name)) tester.Try(std::move(v), false, e, seq);
    for (std::string_view s : NameSuffixes(found.name)) tester.Try(std::string(s), false, e, seq);
    if (tester.file_names.size() < tester.file_name_room) tester.file_names.emplace(FileNameOf(found.name));
  }

  // Every file name seen in every known folder not tried yet, within max_derived.
  std::vector<Hit> Derive() {
    std::vector<std::string> folders(folders_.begin() + static_cast<ptrdiff_t>(folders_tried_), folders_.end());
    folders_tried_ = folders_.size();
    if (folders.empty() || file_names_.empty()) return {};
    const uint64_t per_folder = file_names_.size();
    const uint64_t room = (options_.max_derived - std::min(options_.max_derived, derived_tried_)) / per_folder;
    if (folders.size() > room) {
      folders.resize(static_cast<size_t>(room));
      result_.derived_capped = true;
    }
    derived_tried_ += folders.size() * per_folder;
    const unsigned workers = std::max(1u, options_.workers);
    std::vector<Tester> testers(workers, Tester(unknown_index_, distinct_, 0));
    const uint64_t base = entries_.size() + derivations_;
    derivations_ += folders.size();
    platform::ParallelFor(folders.size(), workers, [&](unsigned w, size_t f) {
      uint64_t seq = 0;
      for (const std::string& file : file_names_) {
        if (std::optional<std::string> name = InFolder(folders[f], file))
          testers[w].Try(std::move(*name), false, base + f, seq);
      }
    });
    return Gather(testers);
  }

  // Each tester's last batch sorted and merged on the workers, its hits gathered.
  std::vector<Hit> Gather(std::vector<Tester>& testers) {
    platform::ParallelFor(testers.size(), std::max(1u, options_.workers),
                [&testers](unsigned, size_t t) { testers[t].Flush(); });
    std::vector<Hit> hits;
    for (Tester& t : testers) AppendHits(hits, std::move(t.hits));
    return hits;
  }

  // The kept relative strings of the entries, in their folders now that they have names.
  std::vector<Hit> Place(const std::vector<uint32_t>& chosen) {
    if (chosen.empty()) return {};
    const unsigned workers = std::max(1u, options_.workers);
    std::vector<Tester> testers(workers, Tester(unknown_index_, distinct_, 0));
    platform::ParallelFor(chosen.size(), workers, [&](unsigned w, size_t k) {
      const Entry& entry = entries_[chosen[k]];
      uint64_t seq = 0;
      for (const Relative& r : entry.relatives) {
        if (std::optional<std::string> placed = InFolder(FolderOf(entry.name), r.name, r.up))
          testers[w].Try(std::move(*placed), false, chosen[k], seq);
      }
    });
    return Gather(testers);
  }

  static void AppendHits(std::vector<Hit>& hits, std::vector<Hit> more) {
    hits.insert(hits.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }

  bool ContentAgrees(const Unknown& u, std::string_view name) const {
    const std::string_view ext = NameExtension(name);
    return !u.guesses.empty() && std::all_of(u.guesses.begin(), u.guesses.end(),
                                             [ext](std::string_view g) { return ExtensionFitsGuess(g, ext); });
  }

  // Takes the round's hits in the order found, verbatim ones first; returns the entries that
  // got a name.
  std::vector<uint32_t> Accept(std::vector<Hit>& hits) {
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
      return a.order != b.order ? a.order < b.order : a.seq < b.seq;
    });
    std::vector<uint32_t> named;
    for (const Hit& hit : hits) {
      if (hit.verbatim && !unknown_[hit.slot].named && Safe(hit.name)) Name(hit, named);
    }
    for (const Hit& hit : hits) {
      if (hit.verbatim || unknown_[hit.slot].named || !Safe(hit.name)) continue;
      if (!ContentAgrees(unknown_[hit.slot], hit.name)) {
        refused_content_.insert(hit.name);
      } else if (result_.other >= options_.max_other) {
        refused_cap_.insert(hit.name);
      } else {
        Name(hit, named);
      }
    }
    return named;
  }

  // A name that unpacking would refuse ("Unsafe file name") is no use in a name base.
  bool Safe(const std::string& name) {
    try {
      CheckSafeName(name);
      return true;
    } catch (const Failure&) {
      refused_unsafe_.insert(name);
      return false;
    }
  }

  void Name(const Hit& hit, std::vector<uint32_t>& named) {
    Unknown& u = unknown_[hit.slot];
    u.named = true;
    result_.found.push_back({hit.name, u.hash, hit.verbatim});
    ++(hit.verbatim ? result_.verbatim : result_.other);
    NoteFolder(hit.name);
    for (uint32_t e : u.entries) {
      entries_[e].name = hit.name;
      named.push_back(e);
    }
  }

  HarvestResult Finish() {
    for (const Unknown& u : unknown_) {
      if (u.named) result_.named_entries += static_cast<uint32_t>(u.entries.size());
    }
    result_.candidates = distinct_.Count(std::max(1u, options_.workers));
    result_.expected_chance_hits =
        static_cast<double>(result_.candidates) * result_.unknown_hashes / 4294967296.0;
    result_.refused_content = static_cast<uint32_t>(refused_content_.size());
    result_.refused_cap = static_cast<uint32_t>(refused_cap_.size());
    result_.refused_unsafe = static_cast<uint32_t>(refused_unsafe_.size());
    std::sort(result_.unreadable.begin(), result_.unreadable.end(),
              [](const HarvestFailure& a, const HarvestFailure& b) {
                return a.archive != b.archive ? a.archive < b.archive : a.index < b.index;
              });
    return std::move(result_);
  }

  const std::vector<HarvestArchive>& archives_;
  const HarvestOptions& options_;
  std::vector<Entry> entries_;
  std::vector<Unknown> unknown_;
  HashIndex unknown_index_;
  DistinctHashes distinct_;
  std::vector<std::string> file_names_;  // sorted, distinct
  std::vector<std::string> folders_;     // in the order they became known
  std::set<std::string> known_folders_;
  size_t folders_tried_ = 0;
  uint64_t derived_tried_ = 0;
  uint64_t derivations_ = 0;
  std::set<std::string> refused_content_;
  std::set<std::string> refused_cap_;
  std::set<std::string> refused_unsafe_;
  std::atomic<size_t> kept_relatives_{0};
  std::mutex mutex_;
  HarvestResult result_;
};

}  // namespace

HarvestResult HarvestNames(const std::vector<HarvestArchive>& archives, const NameBase& names,
                           const HarvestOptions& options) {
  return Harvest(archives, names, options).Run();
}

}  // namespace zond
