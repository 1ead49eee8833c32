// The state one harvest shares between its reading round (harvest_scan.cpp), its families
// (harvest_families.cpp) and its driver (name_harvest.cpp): the entries and unknown hashes,
// the strings kept from the data, the families of candidates with their tries and hits, and
// what a round's families read. Internal to the harvest.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/names/distinct_counter.h"
#include "archive/names/name_harvest.h"
#include "archive/names/name_knowledge.h"
#include "archive/names/sought_hashes.h"
#include "archive/names/string_store.h"

namespace zond::harvest {

// Bytes of an entry's head kept to learn and check the formats of a game.
inline constexpr size_t kHeadBytes = 16;
// Relative strings and tokens kept per entry for when it has a name (an entry holding more
// relative strings is read again then), and in all.
inline constexpr size_t kRelativesPerEntry = 256;
inline constexpr size_t kRelatives = size_t{1} << 21;
inline constexpr size_t kTokensPerEntry = 512;
inline constexpr size_t kTokens = size_t{1} << 21;
// The mark of a kept string found in text, in UTF-16LE or in a source: what the game wrote,
// where a string in other data may be the noise of compressed bytes.
inline constexpr uint8_t kWritten = 1;

struct KeptString {
  std::string_view text;  // in the harvest's StringStore
  unsigned up = 0;
};

struct Entry {
  uint32_t archive = 0;
  uint32_t index = 0;
  const EntryRecord* record = nullptr;
  std::optional<uint32_t> slot;  // its unknown hash, while it had none
  std::string name;              // known or found; empty while unknown
  std::string head;              // the first kHeadBytes bytes of its content
  std::string_view guess;        // GuessExtension of its content ("" for none or unread)
  bool read_whole = false;
  std::vector<KeptString> relatives;
  bool relatives_overflow = false;
  std::vector<std::string_view> tokens;  // of its text, in the token store
};

struct Unknown {
  uint32_t hash = 0;
  std::vector<uint32_t> entries;
  bool named = false;
};

struct CandidateHit {
  uint64_t seq = 0;  // its place in the family's tries
  uint32_t slot = 0;
  std::string name;
};

struct Family {
  HarvestMethod method = HarvestMethod::kVerbatim;
  std::string key;            // the root, folder or vocabulary it was tried on
  uint64_t candidates = 0;    // distinct
  double agreeable = 0;       // over its candidates: the unknown hashes whose content agrees
  std::vector<CandidateHit> hits;
  std::string Label() const;  // "root data/", "verbatim"
};

// What agrees with an extension: per extension (lower case, with its '.'), the number of
// unknown hashes whose content agrees with it, and the formats the known names teach.
class ContentOdds {
 public:
  // Learns the formats and counts the agreeing unknown hashes of every extension given and
  // every one the signature table can check (any other agrees with nothing).
  void Learn(const std::vector<Entry>& entries, const std::vector<Unknown>& unknown,
             const std::vector<std::string>& extensions);
  // Whether the content of every entry of the unknown hash agrees with `extension`.
  bool Agrees(const std::vector<Entry>& entries, const Unknown& u, std::string_view extension) const;
  // The unknown hashes whose content agrees with the extension of `name`.
  double AgreeingOf(std::string_view name) const;

 private:
  struct Format {
    std::string signature;  // the first bytes every known entry of it starts with
    bool text = false;      // or: every known entry of it is text
  };
  bool EntryAgrees(const Entry& e, std::string_view lower_extension) const;
  bool AgreesLower(const std::vector<Entry>& entries, const Unknown& u, std::string_view lower_extension) const;
  std::unordered_map<std::string, Format> learned_;
  std::unordered_map<std::string, double> agreeing_;
};

// What the families of one round read.
struct RoundView {
  const NameKnowledge& knowledge;
  const std::vector<std::string_view>& strings;  // kept from the data, sorted
  const std::vector<uint8_t>& string_marks;      // of each (kWritten)
  const std::vector<double>& string_agreeing;     // ContentOdds::AgreeingOf each of them
  const std::vector<Entry>& entries;
  const SoughtHashes& unknown;             // places of the hashes still unknown
  const std::vector<uint32_t>& slot_of_place;
  const SoughtHashes& known;               // hashes that have a name
  const ContentOdds& odds;
  const std::vector<HarvestArchive>& archives;
};

// One family's tries on one worker: hashes each candidate from a state after its head,
// counts the distinct ones (exactly, or in a sketch once there are many) and keeps its hits.
class FamilyTries {
 public:
  FamilyTries(const RoundView& view, Family& family) : view_(view), family_(family) {}
  // The candidate head + rest, `state` being the hash state after ".\" and head.
  // Returns whether the candidate's hash is unknown (a hit).
  bool Try(uint32_t state, std::string_view head, std::string_view rest, double agreeing);
  bool Try(std::string_view name, double agreeing);
  // Try(state, head, rests[x], agreeing[x]) for each x in turn.
  void TryEach(uint32_t state, std::string_view head, const std::vector<std::string>& rests,
               const std::vector<double>& agreeing);
  // Whether the hash of name is unknown or known (a series goes on over both).
  bool Present(std::string_view name) const;
  // The family's candidates are distinct as made (a root before distinct strings): counted,
  // not sorted.
  void MadeDistinct() { made_distinct_ = true; }
  void Finish();

 private:
  // Whether hash, which the unknown hashes may hold, is one: then head + rest is a hit.
  bool Hit(uint32_t hash, std::string_view head, std::string_view rest);
  const RoundView& view_;
  Family& family_;
  std::vector<uint32_t> hashes_;
  std::optional<DistinctCounter> sketch_;
  uint64_t tries_ = 0;
  bool made_distinct_ = false;
  double agreeing_ = 0;
  std::string name_;
};

// platform::ParallelFor, on the calling thread when one worker or one item is all there is:
// a harvest of a small archive runs a dozen of these, and a thread costs more than the work.
void ForEachItem(size_t count, unsigned workers, const std::function<void(unsigned worker, size_t item)>& work);

// A family of a round to be tried on one worker.
struct FamilyJob {
  HarvestMethod method;
  std::string key;
  std::function<void(FamilyTries&)> run;
};

}  // namespace zond::harvest
