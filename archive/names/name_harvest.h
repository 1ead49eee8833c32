// Finds names for the unknown entries of archives in the archives' own data, and in other
// files given as sources (the game's programs, configs): game files name each other. Every
// entry and source is read once (in chunks, on all workers); its path-like strings are tried
// as they stand, in variants and without leading folders, and kept (up to a fixed number of
// bytes) for the rounds that follow. Each round learns from every name known so far (the
// folders, the roots, the extensions of each folder, the shapes of names) and tries families
// of candidates: the kept strings under each root and known folder, the relative strings of a
// newly named entry in its folder, a name's stem with its folder's other extensions, numbered
// series extended both ways, the members of built-in vocabularies in each other's place, the
// tokens of a folder's names in each other's place, and the tokens of a text file and the
// words given as names in its folder. Rounds repeat until one names nothing new.
//
// Odds decide (chance_odds.h): a family whose expected chance hits are a small share of its
// hits is taken whole; in another only the names whose entries' content agrees with their
// extension are taken (the signature table, widened by the formats the known names show);
// every other hit is doubtful and never taken. No name that unpacking would refuse is taken.
// Memory is bounded whatever the data: distinct candidates are counted in fixed-size sketches
// and the strings kept are capped.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/format/byte_source.h"
#include "archive/names/chance_odds.h"
#include "archive/format/record_table.h"
#include "namebase/name_base.h"

namespace zond {

struct HarvestArchive {
  const ByteSource& source;
  const RecordTable& table;
};

// How a name was found; the families of one method in one round are judged alike.
enum class HarvestMethod : uint8_t {
  kVerbatim,     // a string of the data as it stands
  kVariant,      // the other separator, lower case
  kSuffix,       // without leading folders
  kRoot,         // a kept string under a root or known folder
  kRootExtension,  // an extension-less kept string there, with the folder's extensions
  kHolder,       // a relative string in the folder of the entry that holds it
  kSibling,      // a known name's stem with its folder's other extensions
  kSeries,       // a number of a known name counted up and down
  kVocabulary,   // a member of a built-in vocabulary in another's place
  kShape,        // a token of a folder's names in another's place
  kCousin,       // a file name of one folder in the other folders beside it
  kAffix,        // a known stem or folder's name with a written ending ("-solid.sol")
  kStem,         // a token of a text entry or a word given, as a name in a folder
};
inline constexpr size_t kHarvestMethods = 13;
const char* MethodName(HarvestMethod method);

// The state of a run, for a progress line: written by the harvest, read by any thread.
struct HarvestProgress {
  std::atomic<uint32_t> round{0};
  std::atomic<uint64_t> bytes_read{0};
  std::atomic<uint64_t> bytes_total{0};
  std::atomic<uint64_t> candidates{0};
  std::atomic<uint64_t> named{0};
};

// A file read for strings from start to end (a pipe too): `read` gives up to n bytes, 0 at
// the end, and fails as a read fails; one thread calls it.
struct HarvestSource {
  std::string path;   // as given, for messages
  uint64_t size = 0;  // for the progress, 0 when unknown
  std::function<size_t(char* buffer, size_t n)> read;
};

struct HarvestOptions {
  unsigned workers = 1;
  OddsLimits odds;
  std::vector<HarvestSource> sources;  // read for strings, never entries
  std::vector<std::string> words;      // tried as file names in every known folder
  size_t string_budget = size_t{96} << 20;
  HarvestProgress* progress = nullptr;
};

struct HarvestedName {
  std::string name;
  uint32_t hash = 0;
  HarvestMethod method = HarvestMethod::kVerbatim;
  std::string family;  // its method and where it was tried ("root data/", "series maps")
};

struct DoubtfulName {
  std::string name;
  uint32_t hash = 0;
  std::string family;
  double chance_wrong = 1;  // the family's share of likely wrong names, at most 1
  bool content_agrees = false;
};

struct MethodFigures {
  uint64_t candidates = 0;
  uint32_t families = 0;
  uint32_t named = 0;
  double expected_wrong = 0;
};

struct HarvestFailure {
  size_t archive = 0;  // index in the list given
  uint32_t index = 0;  // table index from 0
  std::string message;
  bool source = false;  // a source of HarvestOptions::sources, `archive` its index
};

struct HarvestResult {
  std::vector<HarvestedName> found;    // in the order taken, one per hash
  std::vector<DoubtfulName> doubtful;  // hits not taken whose hash stays unnamed
  uint32_t unknown_entries = 0;        // of all the archives, before the harvest
  uint32_t unknown_hashes = 0;         // distinct
  uint32_t named_entries = 0;          // unknown entries that have a name now
  uint64_t candidates = 0;             // tried in all (distinct within each family)
  double expected_wrong = 0;           // among the names found
  std::array<MethodFigures, kHarvestMethods> methods{};
  uint32_t refused_unsafe = 0;         // hits that unpacking would refuse ("Unsafe file name")
  uint32_t rounds = 0;
  bool strings_dropped = false;        // the data held more strings than were kept
  bool roots_capped = false;           // not every root was tried with every kept string
  std::vector<HarvestFailure> unreadable;  // entries or sources not read to the end
};

// REQUIRES: every table is accepted; the sources and tables outlive the call.
HarvestResult HarvestNames(const std::vector<HarvestArchive>& archives, const NameBase& names,
                           const HarvestOptions& options);

}  // namespace zond
