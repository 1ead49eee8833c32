// The name base: the lines of the list of known paths, and the index from hash to the lowest
// line that holds it. Every non-empty line is indexed, the last one too; empty lines keep
// their line numbers but name nothing. A NameBase is immutable once built, so a load builds a
// complete new one and only then replaces the old (a failed load leaves the old one working).
// It holds its text in one buffer with a table of where each line lies, both large buffers
// (platform/large_memory.h): a base of millions of lines is a few allocations, built and given
// back in pieces with the thread's pauses between them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "namebase/hash_index.h"
#include "platform/large_memory.h"

namespace zond {

// "__Unknown/" followed by Hex8(hash): the name of an entry the name base lacks.
std::string UnknownName(uint32_t hash);
// The hash of a name of that form ("__Unknown/" and exactly eight hex digits, either case).
std::optional<uint32_t> ParseUnknownName(const std::string& name);

class NameBase {
 public:
  NameBase() = default;
  // Hashes every non-empty line; `pause` (may be empty) is called at least every 50 ms of work.
  explicit NameBase(const std::vector<std::string>& lines, const std::function<void()>& pause = {});
  // The NameBase of a name base file's bytes, split as SplitLines splits them (a UTF-16 file as
  // its UTF-8 text). `pause` as above.
  static NameBase FromFileBytes(platform::LargeBytes file_bytes, const std::function<void()>& pause = {});

  size_t LineCount() const { return lines_.size(); }
  // Fails with "List index out of bounds (%d)" outside 0 .. LineCount() - 1. Valid while the
  // NameBase lives.
  std::string_view Line(size_t index) const;
  // Number of indexed lines ("Base Records: N").
  size_t RecordCount() const { return record_count_; }
  // The lowest line whose hash is `hash`, if any.
  std::optional<size_t> Find(uint32_t hash) const;
  // The line for the hash, or UnknownName(hash).
  std::string ResolveEntryName(uint32_t hash) const;

 private:
  struct Span {
    size_t offset;
    size_t size;
  };
  // Where each line of `text` (which lies in text_) begins and ends.
  void SplitText(std::string_view text);
  // Hashes every non-empty line into index_.
  void Index();

  platform::LargeBytes text_;
  platform::LargeVector<Span> lines_;
  HashIndex index_;
  size_t record_count_ = 0;
};

// The name base's fixed place: "Projects" + separator + "FileNames.list" in the folder of
// the running executable, whatever the current folder is.
std::string DefaultNameBasePath();

// The lines of a name base's bytes, exactly as ParseNameBase takes them (so that
// `zond names check` counts what list and unpack see).
std::vector<std::string> NameBaseLines(std::string_view bytes);

// The NameBase of a name base's bytes, as a file holds them (LoadNameBaseFile and a name base
// read from standard input share it).
NameBase ParseNameBase(std::string bytes, const std::function<void()>& pause = {});

// Reads the file (others may read it, not write it) and builds its NameBase; `pause` comes
// also while the file is read and split. Fails with "Cannot open file "%s". %s".
NameBase LoadNameBaseFile(const std::string& path, const std::function<void()>& pause = {});

}  // namespace zond
