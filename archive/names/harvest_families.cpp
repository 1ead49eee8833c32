/*
 * Turns what a harvest round knows (names, folders, strings found in the data) into jobs that try
 * candidate names. The builders sort their input by root or folder at once and return one closure
 * for each group; the candidates are made only when a job runs, and go to the FamilyTries it is
 * given together with the share of agreeing content expected for them. The closures hold the
 * RoundView by reference, so it must outlive the jobs. DataRoots makes no jobs: it ranks folder
 * prefixes in the form that RootJobs takes as roots.
 */
#include "archive/names/harvest_families.h"

#include <algorithm>
#include <array>
#include <span>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "archive/names/harvest_scan.h"
#include "archive/names/name_candidates.h"
#include "archive/names/name_hash_steps.h"
#include "archive/names/vocabularies.h"

namespace zond::harvest {
namespace {

// A series goes on until this many numbers in a row name nothing, and never further than
// kSeriesReach from the number known.
constexpr unsigned kSeriesMisses = 3;
constexpr uint64_t kSeriesReach = 1000;
// The numbers tried after a string that heads a series, and none after any other.
constexpr std::array<std::string_view, 4> kFirstNumbers = {"0", "1", "01", "001"};
// One empty string and not an empty array, so that the loop over the numbers still runs once for
// an ordinary string.
constexpr std::array<std::string_view, 1> kNoNumber = {""};
// The most candidates a folder's shape family tries.
constexpr uint64_t kShapeCandidates = 400'000;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only the extension goes, the folder stays: "ball/atom/shine.png" gives "ball/atom/shine".
std::string_view Stem(std::string_view name) { return name.substr(0, name.size() - NameExtension(name).size()); }

// The name written with `separator` for every separator.
std::string WithSeparator(std::string_view s, char separator) {
  std::string t(s);
  for (char& c : t) {
    if (IsSeparator(c)) c = separator;
  }
  return t;
}

// `folder` + its separator ('/' for a folder without one) + `name`; `name` alone at the top.
std::string Joined(std::string_view folder, std::string_view name, char separator) {
  if (folder.empty()) return std::string(name);
  const size_t sep = folder.find_last_of("/\\");
  std::string joined(folder);
  joined += sep == std::string_view::npos ? separator : folder[sep];
  joined += name;
  return joined;
}

// Tries `name`, and when it has no extension also `name` with each extension of its folder.
void TryWithExtensions(const RoundView& view, FamilyTries& tries, const std::string& name) {
  tries.Try(name, view.odds.AgreeingOf(name));
  if (!NameExtension(name).empty()) return;
  for (const std::string& e : view.knowledge.ExtensionsFor(FolderOf(name))) tries.Try(name + e, view.odds.AgreeingOf(e));
}

// The extensions a folder's names take and the agreeing share of each, for one folder at a
// time: a root's strings land in a few folders, one run of strings after another, so the walk
// up the folders is made once a run, and the shares (a lower-cased copy of each extension and
// a look-up) once for each list of extensions, not once a candidate.
class FolderExtensions {
 public:
  struct Each {
    const std::vector<std::string>* names = nullptr;
    const std::vector<double>* agreeing = nullptr;  // ContentOdds::AgreeingOf each
  };
  explicit FolderExtensions(const RoundView& view) : view_(view) {}
  // The result is a reference to each_, which the next call for another folder overwrites: use it
  // before asking again. The first test answers a run of names in one folder without a look-up.
  const Each& Of(std::string_view folder) {
    if (each_.names != nullptr && folder == folder_) return each_;
    folder_.assign(folder);
    each_.names = &view_.knowledge.ExtensionsFor(folder);
    // Keyed by the address of the list, so folders that share one list share its shares too. This
    // needs ExtensionsFor to return a reference that stays valid while the job runs. The pointer
    // to the shares survives later insertions, because an unordered_map does not move its
    // elements.
    const auto [shares, fresh] = agreeing_.try_emplace(each_.names);
    if (fresh) {
      for (const std::string& e : *each_.names) shares->second.push_back(view_.odds.AgreeingOf(e));
    }
    each_.agreeing = &shares->second;
    return each_;
  }

 private:
  const RoundView& view_;
  std::string folder_;
  Each each_;
  std::unordered_map<const std::vector<std::string>*, std::vector<double>> agreeing_;
};

// Makes one job of each group, in the order of the map's keys. A job owns its key and members and
// a copy of `run`; whatever `run` holds by reference must live until the job is done.
template <typename Key>
std::vector<FamilyJob> Grouped(HarvestMethod method, std::map<Key, std::vector<std::string>> groups,
                               std::function<void(const std::string& key, const std::vector<std::string>&, FamilyTries&)> run) {
  std::vector<FamilyJob> jobs;
  for (auto& [key, members] : groups) {
    jobs.push_back({method, key, [key = key, members = std::move(members), run](FamilyTries& t) { run(key, members, t); }});
  }
  return jobs;
}

}  // namespace

// Counts, for every folder prefix of the written strings, how many strings begin with it, and
// returns the prefixes with the most strings first. "gfx/ui/logo.png" supports "gfx/" and
// "gfx/ui/".
std::vector<std::string> DataRoots(const RoundView& view) {
  std::map<std::string_view, size_t> support;
  for (size_t k = 0; k < view.strings.size(); ++k) {
    if (!(view.string_marks[k] & kWritten)) continue;
    const std::string_view s = view.strings[k];
    // Starts at 1, so a leading separator alone is no root; of two separators in a row only the
    // first ends a prefix, so "a//b" supports just "a/".
    for (size_t i = 1; i < s.size(); ++i) {
      if (IsSeparator(s[i]) && !IsSeparator(s[i - 1])) ++support[s.substr(0, i + 1)];
    }
  }
  std::vector<std::pair<std::string_view, size_t>> by_support(support.begin(), support.end());
  // Stable, so prefixes with equal support keep the map's sorted order and the result is the same
  // on each run.
  std::stable_sort(by_support.begin(), by_support.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> roots;
  for (const auto& [root, n] : by_support) roots.emplace_back(root);
  return roots;
}

// Tries every chosen string behind every root. `written` selects the strings that carry the
// kWritten mark or those that do not; with `extensions` only strings without an extension take
// part, and they get those of the folder they land in.
std::vector<FamilyJob> RootJobs(const RoundView& view, const std::vector<std::string>& roots,
                                bool extensions, bool written) {
  // The strings every root of this call tries, in the store's order, with the separators each
  // holds: sorted out once for all the roots, which otherwise each walk every kept string, and
  // copied end to end, so that each root reads them in order from memory rather than from
  // wherever the store keeps each one.
  struct Chosen {
    std::vector<uint32_t> index;
    std::vector<uint8_t> separators;  // kSlash, kBackslash
    std::string bytes;
    std::vector<size_t> ends;  // of each in bytes
    // With "ab" and "cde" kept, bytes is "abcde" and ends is {2, 5}: the second string runs from 2
    // to 5. The first has no end before it and begins at 0.
    std::string_view operator[](size_t k) const {
      const size_t begin = k == 0 ? 0 : ends[k - 1];
      return std::string_view(bytes).substr(begin, ends[k] - begin);
    }
  };
  constexpr uint8_t kSlash = 1, kBackslash = 2;
  auto chosen = std::make_shared<Chosen>();
  if (!roots.empty()) {
    for (size_t i = 0; i < view.strings.size(); ++i) {
      const std::string_view s = view.strings[i];
      // A string that ends in a separator names a folder and no file. back() also means that
      // view.strings must hold no empty string.
      if (IsSeparator(s.back()) || ((view.string_marks[i] & kWritten) != 0) != written) continue;
      if (extensions && !NameExtension(s).empty()) continue;
      // The place in the store is kept because string_agreeing is indexed by it, not by the place
      // among the chosen.
      chosen->index.push_back(static_cast<uint32_t>(i));
      chosen->bytes += s;
      chosen->ends.push_back(chosen->bytes.size());
      chosen->separators.push_back((s.find('/') != std::string_view::npos ? kSlash : 0) |
                                   (s.find('\\') != std::string_view::npos ? kBackslash : 0));
    }
  }
  std::vector<FamilyJob> jobs;
  for (const std::string& root : roots) {
    const HarvestMethod method = extensions ? HarvestMethod::kRootExtension : HarvestMethod::kRoot;
    // The addition to the key tells the job for written strings from the one for the rest, when
    // both are made for the same root.
    jobs.push_back({method, written ? root : root + " (strings of other data)", [&view, root, extensions, chosen](FamilyTries& tries) {
      tries.MadeDistinct();
      const char separator = root.empty() ? view.knowledge.separator() : root.back();
      // The separator the root does not use. Only strings that hold it are rewritten, so most cost
      // no copy where it is rare: under "data/", "ui\logo" becomes "ui/logo".
      const uint8_t other = separator == '/' ? kBackslash : kSlash;
      // The hash state after the root, taken once; a candidate then costs only the steps of its
      // own characters.
      const uint32_t state = NameHead(root);
      std::string converted;
      std::string name = root;  // root + string + number, the root written once
      FolderExtensions landing(view);
      for (size_t k = 0; k < chosen->index.size(); ++k) {
        const uint32_t i = chosen->index[k];
        std::string_view s = (*chosen)[k];
        if (chosen->separators[k] & other) {
          converted = WithSeparator(s, separator);
          s = converted;
        }
        if (!extensions) {
          tries.Try(state, root, s, view.string_agreeing[i]);
          continue;
        }
        // A string that ends in '-' or '_' heads a numbered series ("glider-kick-" before a
        // range written some other way): its first numbers, which the series then count on.
        const bool head = s.back() == '-' || s.back() == '_';
        for (const std::string_view number : head ? std::span<const std::string_view>(kFirstNumbers)
                                                  : std::span<const std::string_view>(kNoNumber)) {
          // Cuts the buffer back to the root before the next string or number goes on. The hash
          // state `after` must cover exactly the same text as `name`.
          name.resize(root.size());
          name.append(s).append(number);
          const uint32_t after = HashSteps(HashSteps(state, s), number);
          // The folder of the whole name, not the root: "mtrl/grass" under "textures/" takes the
          // extensions of textures/mtrl.
          const FolderExtensions::Each& each = landing.Of(FolderOf(name));
          tries.TryEach(after, name, *each.names, *each.agreeing);
        }
      }
    }});
  }
  return jobs;
}

// Places the relative strings found in an entry in that entry's own folder, or `up` levels above
// it. Entries are grouped by folder, so a folder with several such entries gives one job.
std::vector<FamilyJob> HolderJobs(const RoundView& view, const std::vector<uint32_t>& entries) {
  std::map<std::string, std::vector<uint32_t>> by_folder;
  for (uint32_t e : entries) {
    const Entry& entry = view.entries[e];
    // An entry whose list overflowed counts even if the list is empty, since its strings are read
    // again from the archive.
    if (!entry.relatives.empty() || entry.relatives_overflow) by_folder[std::string(FolderOf(entry.name))].push_back(e);
  }
  std::vector<FamilyJob> jobs;
  for (auto& [folder, members] : by_folder) {
    jobs.push_back({HarvestMethod::kHolder, folder, [&view, folder = folder, members = members](FamilyTries& tries) {
      auto place = [&](std::string_view text, unsigned up) {
        // InFolder may give no name for a string; such a string is passed over.
        if (std::optional<std::string> name = InFolder(folder, text, up)) TryWithExtensions(view, tries, *name);
      };
      for (uint32_t e : members) {
        const Entry& entry = view.entries[e];
        // The kept list is not complete here, so the entry is scanned anew and `place` is called
        // on what the scan finds, in place of the list.
        if (entry.relatives_overflow) {
          RescanRelatives(view.archives[entry.archive].source, entry, place);
        } else {
          for (const KeptString& r : entry.relatives) place(r.text, r.up);
        }
      }
    }});
  }
  return jobs;
}

std::vector<FamilyJob> SiblingJobs(const RoundView& view, const std::vector<std::string>& folders) {
  std::vector<FamilyJob> jobs;
  for (const std::string& folder : folders) {
    jobs.push_back({HarvestMethod::kSibling, folder, [&view, folder](FamilyTries& tries) {
      const std::vector<std::string_view>& names = view.knowledge.NamesIn(folder);
      std::vector<std::string> extensions = view.knowledge.ExtensionsIn(folder);
      // One known name without an extension makes "no extension" a choice as well, so that "grass"
      // is tried beside "grass.png". The list is a copy for this reason.
      if (std::any_of(names.begin(), names.end(), [](std::string_view n) { return NameExtension(n).empty(); }))
        extensions.emplace_back();
      for (const std::string_view name : names) {
        const std::string_view own = NameExtension(name);
        const std::string stem(Stem(name));
        for (const std::string& e : extensions) {
          if (e != own) tries.Try(stem + e, view.odds.AgreeingOf(e));
        }
      }
    }});
  }
  return jobs;
}

namespace {

// The names with the number at [start, start + length) counted on from `value` in `step`s.
void CountOn(const RoundView& view, FamilyTries& tries, std::string_view name, size_t start,
             size_t length, uint64_t value, int step) {
  const std::string before(name.substr(0, start)), after(name.substr(start + length));
  const double agreeing = view.odds.AgreeingOf(name);
  unsigned misses = 0;
  for (uint64_t k = 1; k <= kSeriesReach && misses < kSeriesMisses; ++k) {
    // Downwards the series ends at 0; without this the unsigned difference would wrap to a huge
    // number.
    if (step < 0 && k > value) break;
    const uint64_t n = step > 0 ? value + k : value - k;
    std::string plain = std::to_string(n), padded = plain;
    // Keeps the width of the known number: after "009" comes "010", and the plain "10" is a
    // candidate too. A number that has outgrown the width is left as it is.
    if (padded.size() < length) padded.insert(0, length - padded.size(), '0');
    bool present = false;
    for (const std::string& digits : {padded, plain}) {
      if (&digits == &plain && plain == padded) break;
      const std::string candidate = before + digits + after;
      // `present` stands last so that the second width is still tried after the first has hit. A
      // name that is there already counts as well as a new one, so known members do not break a
      // series.
      present = tries.Try(candidate, agreeing) || tries.Present(candidate) || present;
    }
    misses = present ? 0 : misses + 1;
  }
}

}  // namespace

// Counts on from every number in every given name, up and down. The whole path is searched, so in
// "level2/song1.mp3" the 2, the 1 and the 3 of the extension are each counted while the rest stays
// fixed.
std::vector<FamilyJob> SeriesJobs(const RoundView& view, const std::vector<std::string>& names) {
  std::map<std::string, std::vector<std::string>> by_folder;
  for (const std::string& n : names) {
    if (std::any_of(n.begin(), n.end(), IsDigit)) by_folder[std::string(FolderOf(n))].push_back(n);
  }
  return Grouped<std::string>(HarvestMethod::kSeries, std::move(by_folder),
                              [&view](const std::string&, const std::vector<std::string>& members, FamilyTries& tries) {
    for (const std::string& name : members) {
      for (size_t i = 0; i < name.size();) {
        if (!IsDigit(name[i])) {
          ++i;
          continue;
        }
        size_t j = i;
        while (j < name.size() && IsDigit(name[j])) ++j;
        // Nine digits at most keep stoull and the counting far from overflow; a longer run is
        // skipped as a whole.
        if (j - i <= 9) {
          const uint64_t value = std::stoull(name.substr(i, j - i));
          CountOn(view, tries, name, i, j - i, value, +1);
          CountOn(view, tries, name, i, j - i, value, -1);
        }
        i = j;
      }
    }
  });
}

namespace {

// The tokens of a name: runs between separators, '-', '_', '.' and blanks, as [start, end).
std::vector<std::pair<size_t, size_t>> Tokens(std::string_view name, bool letters_only) {
  std::vector<std::pair<size_t, size_t>> tokens;
  for (size_t i = 0; i < name.size();) {
    // With letters only, digits split as well: "plant4_big" gives "plant" and "big", and otherwise
    // "plant4" and "big".
    auto inside = [&](char c) { return letters_only ? IsLetter(c) : !(IsSeparator(c) || c == '-' || c == '_' || c == '.' || c == ' '); };
    if (!inside(name[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < name.size() && inside(name[j])) ++j;
    // Offsets rather than text, so that the caller can put another word into the same place of the
    // name.
    tokens.emplace_back(i, j);
    i = j;
  }
  return tokens;
}

// `member` written as `like` is: all upper case, or with a capital first letter; a
// language_REGION both in lower case and with its region in upper case ("pt_br", "pt_BR").
std::vector<std::string> CasedLike(std::string_view member, std::string_view like) {
  auto upper = [](std::string s, size_t from) {
    for (size_t i = from; i < s.size(); ++i) {
      if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 'a' + 'A');
    }
    return s;
  };
  // Needs at least one letter: a token of digits alone has no lower case either and would
  // otherwise force capitals.
  const bool all_upper = std::any_of(like.begin(), like.end(), IsLetter) &&
                         std::none_of(like.begin(), like.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  if (all_upper) return {upper(std::string(member), 0)};
  std::vector<std::string> forms = {std::string(member)};
  if (!like.empty() && like[0] >= 'A' && like[0] <= 'Z') forms[0] = upper(forms[0], 0).substr(0, 1) + forms[0].substr(1);
  // Built from the member as given, not from the capitalised form: "pt_br" in place of "De" gives
  // "Pt_br" and "pt_BR".
  if (const size_t underscore = member.find('_'); underscore != std::string_view::npos)
    forms.push_back(upper(std::string(member), underscore + 1));
  return forms;
}

}  // namespace

// Makes one job for each vocabulary and folder in which a name holds a member as a token. Tokens
// end at '_', so a member like "pt_br" can be put into a name but is not itself recognised in one.
std::vector<FamilyJob> VocabularyJobs(const RoundView& view, const std::vector<std::string>& names) {
  std::vector<FamilyJob> jobs;
  for (const Vocabulary& vocabulary : BuiltInVocabularies()) {
    const std::unordered_set<std::string_view> members(vocabulary.members.begin(), vocabulary.members.end());
    std::map<std::string, std::vector<std::string>> by_folder;
    for (const std::string& n : names) {
      for (const auto& [start, end] : Tokens(n, false)) {
        if (members.count(LowerAscii(std::string_view(n).substr(start, end - start)))) {
          by_folder[std::string(FolderOf(n))].push_back(n);
          // One member is enough to enter the name; going on would enter it again for a second
          // member, and the job looks at all tokens anyway.
          break;
        }
      }
    }
    for (FamilyJob& job : Grouped<std::string>(
             HarvestMethod::kVocabulary, std::move(by_folder),
             [&view, &vocabulary, members](const std::string&, const std::vector<std::string>& group, FamilyTries& tries) {
               for (const std::string& name : group) {
                 const double agreeing = view.odds.AgreeingOf(name);
                 for (const auto& [start, end] : Tokens(name, false)) {
                   const std::string_view token = std::string_view(name).substr(start, end - start);
                   if (!members.count(LowerAscii(token))) continue;
                   for (const std::string_view m : vocabulary.members) {
                     for (const std::string& cased : CasedLike(m, token)) {
                       // Replaces one token at a time and leaves the rest of the path as it is.
                       // The form equal to the token is left out, being the known name itself.
                       if (cased != token) tries.Try(name.substr(0, start) + cased + name.substr(end), agreeing);
                     }
                   }
                 }
               }
             })) {
      // The same folder can have a job from several vocabularies; the vocabulary's name in front
      // keeps their keys apart.
      job.key = std::string(vocabulary.name) + " " + job.key;
      jobs.push_back(std::move(job));
    }
  }
  return jobs;
}

std::vector<FamilyJob> ShapeJobs(const RoundView& view, const std::vector<std::string>& folders) {
  std::vector<FamilyJob> jobs;
  for (const std::string& folder : folders) {
    // A single name has no other name to take words from.
    if (view.knowledge.NamesIn(folder).size() < 2) continue;
    jobs.push_back({HarvestMethod::kShape, folder, [&view, folder](FamilyTries& tries) {
      const std::vector<std::string_view>& names = view.knowledge.NamesIn(folder);
      // The file name begins after the folder and one separator, or at 0 at the top.
      const size_t file = folder.empty() ? 0 : folder.size() + 1;
      // The words at each place of the file names' stems.
      std::vector<std::set<std::string_view>> at;
      for (const std::string_view name : names) {
        const std::string_view stem = Stem(name).substr(file);
        const auto tokens = Tokens(stem, true);
        if (at.size() < tokens.size()) at.resize(tokens.size());
        // Places are counted from the left, whatever the number of words: "orc-run" and
        // "elf-walk-left" give {elf, orc}, {run, walk} and {left}. Digits and punctuation are no
        // words and stay in the name they came from.
        for (size_t p = 0; p < tokens.size(); ++p) at[p].insert(stem.substr(tokens[p].first, tokens[p].second - tokens[p].first));
      }
      uint64_t budget = kShapeCandidates;
      for (const std::string_view name : names) {
        const std::string_view stem = Stem(name).substr(file);
        const std::string head(name.substr(0, file));
        const std::string_view ext = NameExtension(name);
        const double agreeing = view.odds.AgreeingOf(name);
        const auto tokens = Tokens(stem, true);
        for (size_t p = 0; p < tokens.size(); ++p) {
          const auto [start, end] = tokens[p];
          for (const std::string_view word : at[p]) {
            if (word == stem.substr(start, end - start)) continue;
            // The budget is shared by all names of the folder, so the job ends here, with the
            // later names untried, once it is spent.
            if (budget-- == 0) return;
            tries.Try(head + std::string(stem.substr(0, start)) + std::string(word) + std::string(stem.substr(end)) + std::string(ext), agreeing);
          }
        }
      }
    }});
  }
  return jobs;
}

// Tries the file names known in the folders directly below a parent in all of those folders.
std::vector<FamilyJob> CousinJobs(const RoundView& view, const std::vector<std::string>& parents) {
  std::vector<FamilyJob> jobs;
  for (const std::string& parent : parents) {
    jobs.push_back({HarvestMethod::kCousin, parent, [&view, parent](FamilyTries& tries) {
      // The folders just below `parent` that hold known names, and their file names; a file
      // name that holds its folder's own name ("lava/lava-solid.sol") holds the other's there.
      std::set<std::string_view> children;
      std::set<std::string_view> files;
      std::set<std::pair<std::string, std::string>> named_after;  // (before, after) the folder's name
      const std::string prefix = parent.empty() ? std::string() : parent + view.knowledge.separator();
      for (const std::string& folder : view.knowledge.named_folders()) {
        // Only folders longer than the prefix can lie below the parent; the prefix ends in a
        // separator, so "ball" does not take in "balls/x".
        if (folder.size() <= prefix.size() || folder.compare(0, prefix.size(), prefix) != 0) continue;
        // Direct children only: for the parent "ball", "ball/earth" stays and "ball/earth/old" is
        // dropped.
        if (FolderOf(folder) != parent) continue;
        children.insert(folder);
        const std::string_view own = FileNameOf(folder);
        for (const std::string_view name : view.knowledge.NamesIn(folder)) {
          const std::string_view file = FileNameOf(name);
          files.insert(file);
          // Splits at the first place where the folder's name occurs: "lava-solid.sol" in lava is
          // kept as "" and "-solid.sol", and becomes "earth-solid.sol" in earth.
          if (const size_t at = file.find(own); at != std::string_view::npos)
            named_after.emplace(file.substr(0, at), file.substr(at + own.size()));
        }
      }
      // With one child there is no other folder to carry names to.
      if (children.size() < 2) return;
      for (const std::string_view child : children) {
        const std::string head = std::string(child) + view.knowledge.separator();
        const uint32_t state = NameHead(head);
        for (const std::string_view file : files) tries.Try(state, head, file, view.odds.AgreeingOf(file));
        for (const auto& [before, after] : named_after) {
          const std::string file = before + std::string(FileNameOf(child)) + after;
          tries.Try(state, head, file, view.odds.AgreeingOf(file));
        }
      }
    }});
  }
  return jobs;
}

// Adds the endings written in the data to what a folder's names begin with. The endings are sorted
// out once and shared by the jobs as views into view.strings, which must stay unchanged until the
// jobs are done.
std::vector<FamilyJob> AffixJobs(const RoundView& view, const std::vector<std::string>& folders) {
  // The written strings that end a name: '-' or '_' first, an extension last ("-solid.sol").
  auto affixes = std::make_shared<std::vector<std::string_view>>();
  for (size_t k = 0; k < view.strings.size(); ++k) {
    const std::string_view s = view.strings[k];
    if ((view.string_marks[k] & kWritten) && (s[0] == '-' || s[0] == '_') && !NameExtension(s).empty() &&
        s.find_first_of("/\\") == std::string_view::npos)
      affixes->push_back(s);
  }
  std::vector<FamilyJob> jobs;
  if (affixes->empty()) return jobs;
  for (const std::string& folder : folders) {
    jobs.push_back({HarvestMethod::kAffix, folder, [&view, folder, affixes](FamilyTries& tries) {
      // A set, since "shine.png" and "shine.dds" have the same stem and need only one pass.
      std::set<std::string> bases;
      for (const std::string_view name : view.knowledge.NamesIn(folder)) bases.emplace(Stem(name));
      // The folder's own name serves as a stem: "ball/atom" gives "ball/atom/atom". The top folder
      // has no name to use.
      if (!folder.empty()) bases.insert(Joined(folder, FileNameOf(folder), view.knowledge.separator()));
      for (const std::string& base : bases) {
        const uint32_t state = NameHead(base);
        for (const std::string_view a : *affixes) tries.Try(state, base, a, view.odds.AgreeingOf(a));
      }
    }});
  }
  return jobs;
}

// Gathers the tokens of the given entries by folder and tries each as a file name there, with the
// extensions of that folder.
std::vector<FamilyJob> StemJobs(const RoundView& view, const std::vector<uint32_t>& entries) {
  std::map<std::string, std::vector<std::string>> by_folder;
  for (uint32_t e : entries) {
    const Entry& entry = view.entries[e];
    std::vector<std::string>& tokens = by_folder[std::string(FolderOf(entry.name))];
    for (const std::string_view t : entry.tokens) tokens.emplace_back(t);
  }
  // Several entries of a folder may hold the same token, so duplicates go before any name is made.
  // Folders left without tokens are erased and get no job; erase returns the next element, which
  // keeps the loop valid.
  for (auto it = by_folder.begin(); it != by_folder.end();) {
    std::sort(it->second.begin(), it->second.end());
    it->second.erase(std::unique(it->second.begin(), it->second.end()), it->second.end());
    it = it->second.empty() ? by_folder.erase(it) : std::next(it);
  }
  return Grouped<std::string>(HarvestMethod::kStem, std::move(by_folder),
                              [&view](const std::string& folder, const std::vector<std::string>& tokens, FamilyTries& tries) {
    const std::vector<std::string>& extensions = view.knowledge.ExtensionsFor(folder);
    for (const std::string& t : tokens) {
      const std::string name = Joined(folder, t, view.knowledge.separator());
      for (const std::string& e : extensions) tries.Try(name + e, view.odds.AgreeingOf(e));
    }
  });
}

// Tries the words in every given folder, bare and, when a word has no extension, with those of the
// folder. The jobs hold `words` by reference, so the caller's list must outlive them.
std::vector<FamilyJob> WordJobs(const RoundView& view, const std::vector<std::string>& words,
                                const std::vector<std::string>& folders) {
  std::vector<FamilyJob> jobs;
  if (words.empty()) return jobs;
  for (const std::string& folder : folders) {
    // Reported under the same method as StemJobs; the "words " in front of the folder keeps the
    // keys apart.
    jobs.push_back({HarvestMethod::kStem, "words " + folder, [&view, &words, folder](FamilyTries& tries) {
      for (const std::string& w : words) {
        const std::string name = Joined(folder, w, view.knowledge.separator());
        TryWithExtensions(view, tries, name);
      }
    }});
  }
  return jobs;
}

}  // namespace zond::harvest
