// Name lists as files of one path a line (the name base's format): how a list fares against
// the entry hashes of archives (CheckNameList), one list made from many (MergeNameLists), and
// writing a list atomically. A line names an entry when it is the first line of its hash and
// an archive holds that hash: the line a name base lookup would give.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zond {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The lines of a list file: a UTF-8 byte-order mark at the very start dropped (`had_mark`
// says so), then split as the name base splits (CR, LF, CR LF; a NUL ends the text).
std::vector<std::string> NameListLines(std::string_view bytes, bool* had_mark = nullptr);

enum class LineUse : uint8_t {
  kEmpty,
  kNames,      // the first line of its hash, and some archive holds the hash
  kNothing,    // the first line of its hash, no archive holds it
  kDuplicate,  // the same text stands on an earlier line
  kShadowed,   // an earlier line of other text has the same hash and wins
};

struct NameListCheck {
  uint64_t lines = 0;
  uint64_t empty = 0;
  uint64_t duplicate = 0;
  // Lines whose hash another line of other text has too (each such text counted once).
  uint64_t colliding = 0;
  uint64_t naming = 0;  // kNames
  // naming_in[k - 1]: lines that name an entry in exactly k archives.
  std::vector<uint64_t> naming_in;
  uint64_t naming_nothing = 0;  // every other non-empty line
  // Per archive: its entries (records), and those whose hash no line has.
  std::vector<uint64_t> entries;
  std::vector<uint64_t> unnamed;
  std::vector<LineUse> use;  // one per line
};

// `archive_hashes[a]` holds the hash of every entry of archive a, repeats included.
NameListCheck CheckNameList(const std::vector<std::string>& lines,
                            const std::vector<std::vector<uint32_t>>& archive_hashes);

// The non-empty lines of every list (each as NameListLines reads it), the first of equal
// lines only, in first-seen order; with `keep`, only lines whose HashName it accepts.
std::vector<std::string> MergeNameLists(const std::vector<std::string>& lists,
                                        const std::function<bool(uint32_t hash)>& keep = {});

// The lines, each followed by LF (CR LF when crlf), as a new file renamed over `path` only
// when complete. Failures as platform::AtomicOutputFile.
void WriteNameList(const std::string& path, const std::vector<std::string>& lines, bool crlf);

}  // namespace zond
