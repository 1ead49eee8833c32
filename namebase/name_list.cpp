/*
 * Works on name lists through the hashes of their lines. A check hashes the non-empty lines, sorts
 * them by hash and then by position, and settles each run of equal hashes against a sorted table
 * of how many archives hold a hash. The same sorted lines then tell, by binary search, which
 * archive entries have no line. Merging keeps first-seen order and recognises repeats by text, not
 * by hash. Writing gathers lines into large pieces for an atomic file.
 */
#include "namebase/name_list.h"

#include <algorithm>
#include <unordered_set>

#include "namebase/hash_name.h"
#include "namebase/split_lines.h"
#include "platform/files.h"

namespace zond {
namespace {

// `line` is the zero-based index into the list, so it finds both the text and its slot in
// NameListCheck::use.
struct HashedLine {
  uint32_t hash;
  uint32_t line;
};

// How many of the archives hold each hash: (hash, count) ascending by hash.
std::vector<std::pair<uint32_t, uint32_t>> ArchivesPerHash(
    const std::vector<std::vector<uint32_t>>& archive_hashes) {
  std::vector<uint32_t> all;
  // Each archive is copied, as sorting and dropping repeats must not change the caller's list.
  // Repeats go per archive, so {7, 7, 9} and {7} give (7, 2) and (9, 1).
  for (std::vector<uint32_t> hashes : archive_hashes) {
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    all.insert(all.end(), hashes.begin(), hashes.end());
  }
  std::sort(all.begin(), all.end());
  std::vector<std::pair<uint32_t, uint32_t>> counts;
  for (uint32_t h : all) {
    if (counts.empty() || counts.back().first != h) counts.push_back({h, 0});
    ++counts.back().second;
  }
  return counts;
}

uint32_t ArchivesHolding(const std::vector<std::pair<uint32_t, uint32_t>>& counts, uint32_t hash) {
  // Pairs compare by hash, then count. Stored counts are at least 1, so (hash, 0) lands on the
  // hash's own pair if there is one.
  const auto it = std::lower_bound(counts.begin(), counts.end(), std::make_pair(hash, 0u));
  return it != counts.end() && it->first == hash ? it->second : 0;
}

// Marks one group of lines of one hash (ascending line order): the first is the hash's line,
// the rest repeat an earlier text or collide with it.
void MarkGroup(const std::vector<std::string>& lines, const HashedLine* group, size_t n,
               uint32_t archives, NameListCheck& check) {
  std::vector<const std::string*> texts;
  for (size_t k = 0; k < n; ++k) {
    const std::string& text = lines[group[k].line];
    LineUse& use = check.use[group[k].line];
    if (std::any_of(texts.begin(), texts.end(), [&text](const std::string* t) { return *t == text; })) {
      use = LineUse::kDuplicate;
      ++check.duplicate;
      continue;
    }
    texts.push_back(&text);
    // The group's first line cannot be a duplicate, so a new text at k > 0 has lost to another
    // text.
    use = k > 0 ? LineUse::kShadowed : archives > 0 ? LineUse::kNames : LineUse::kNothing;
  }
  // Texts x, y, x add 2 here and 1 to duplicate; a single text, however often repeated, adds
  // nothing.
  if (texts.size() > 1) check.colliding += texts.size();
  if (archives > 0) {
    ++check.naming;
    ++check.naming_in[archives - 1];
  }
}

}  // namespace

std::vector<std::string> NameListLines(std::string_view bytes, bool* had_mark) {
  const bool mark = bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark;
  if (had_mark) *had_mark = mark;
  if (mark) bytes.remove_prefix(kByteOrderMark.size());
  return SplitLines(bytes);
}

NameListCheck CheckNameList(const std::vector<std::string>& lines,
                            const std::vector<std::vector<uint32_t>>& archive_hashes) {
  NameListCheck check;
  check.lines = lines.size();
  check.use.assign(lines.size(), LineUse::kEmpty);
  check.naming_in.assign(archive_hashes.size(), 0);
  std::vector<HashedLine> hashed;
  hashed.reserve(lines.size());
  for (uint32_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) {
      ++check.empty;
    } else {
      hashed.push_back({HashName(lines[i]), i});
    }
  }
  std::sort(hashed.begin(), hashed.end(), [](const HashedLine& a, const HashedLine& b) {
    // The line number breaks ties because std::sort is not stable and MarkGroup takes the first of
    // a group as the winner.
    return a.hash != b.hash ? a.hash < b.hash : a.line < b.line;
  });
  const auto counts = ArchivesPerHash(archive_hashes);
  for (size_t g = 0; g < hashed.size();) {
    size_t end = g + 1;
    while (end < hashed.size() && hashed[end].hash == hashed[g].hash) ++end;
    MarkGroup(lines, &hashed[g], end - g, ArchivesHolding(counts, hashed[g].hash), check);
    g = end;
  }
  // Duplicates and shadowed lines land here too, even when an archive holds their hash, since a
  // group adds at most one to naming.
  check.naming_nothing = hashed.size() - check.naming;
  for (const std::vector<uint32_t>& hashes : archive_hashes) {
    check.entries.push_back(hashes.size());
    // Counts records, not distinct hashes: an unnamed hash stored twice in an archive adds 2.
    check.unnamed.push_back(static_cast<uint64_t>(std::count_if(
        hashes.begin(), hashes.end(), [&hashed](uint32_t h) {
          const auto it = std::lower_bound(hashed.begin(), hashed.end(), h,
                                           [](const HashedLine& l, uint32_t v) { return l.hash < v; });
          return it == hashed.end() || it->hash != h;
        })));
  }
  return check;
}

std::vector<std::string> MergeNameLists(const std::vector<std::string>& lists,
                                        const std::function<bool(uint32_t hash)>& keep) {
  std::vector<std::string> merged;
  std::unordered_set<std::string> seen;
  for (const std::string& list : lists) {
    for (std::string& line : NameListLines(list)) {
      if (line.empty() || seen.count(line)) continue;
      if (keep && !keep(HashName(line))) continue;
      // The set takes its copy before the move below empties the line.
      seen.insert(line);
      merged.push_back(std::move(line));
    }
  }
  return merged;
}

void WriteNameList(const std::string& path, const std::vector<std::string>& lines, bool crlf) {
  platform::AtomicOutputFile file(path);
  const std::string_view end = crlf ? "\r\n" : "\n";
  std::string piece;
  for (const std::string& line : lines) {
    piece += line;
    piece += end;
    // A piece goes out once it reaches 1 MiB, so memory stays bounded by that plus one line.
    if (piece.size() >= (size_t{1} << 20)) {
      file.Write(piece.data(), piece.size());
      piece.clear();
    }
  }
  file.Write(piece.data(), piece.size());
  file.Commit();
}

}  // namespace zond
