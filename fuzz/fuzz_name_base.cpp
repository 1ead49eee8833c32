// Fuzz target: the name base from arbitrary bytes: the line splitter, the NameBase built from
// its lines, and the same bytes loaded from a file. Checks what every name base must satisfy:
// lines hold no break and no NUL, every non-empty line resolves to the lowest line of its hash,
// lines out of range fail with the failure, and the loaded file gives the same lines (a UTF-16
// one as its UTF-8 text).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/finding.h"
#include "namebase/hash_name.h"
#include "namebase/name_base.h"
#include "namebase/split_lines.h"
#include "namebase/utf16_text.h"
#include "platform/failure.h"
#include "platform/testing/test_folder.h"

namespace {

using zond::fuzzing::Abort;

void CheckLines(std::string_view bytes, const std::vector<std::string>& lines) {
  size_t total = 0;
  for (const std::string& line : lines) {
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      Abort("a line holds a break or a NUL");
    }
    total += line.size();
  }
  // UTF-16 becomes UTF-8 of at most three bytes a code unit (an odd last byte too).
  const bool utf16 = zond::Utf16ByteOrderOf(bytes) != zond::Utf16Order::kNone;
  if (total > (utf16 ? bytes.size() / 2 * 3 + 3 : bytes.size())) Abort("the lines hold more bytes than the text");
  if (lines.size() > bytes.size()) Abort("more lines than bytes");
}

void CheckIndex(const std::vector<std::string>& lines, const zond::NameBase& base) {
  if (base.LineCount() != lines.size()) Abort("line count differs");
  size_t non_empty = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (base.Line(i) != lines[i]) Abort("a line changed in the name base");
    if (lines[i].empty()) continue;
    ++non_empty;
    const uint32_t hash = zond::HashName(lines[i]);
    const std::optional<size_t> found = base.Find(hash);
    if (!found || *found > i || lines[*found].empty() || zond::HashName(lines[*found]) != hash) {
      Abort("an indexed line is not found as the lowest line of its hash");
    }
    if (base.ResolveEntryName(hash) != lines[*found]) Abort("resolve differs");
  }
  if (base.RecordCount() != non_empty) Abort("record count differs");
  try {
    base.Line(lines.size());
    Abort("a line past the end was given");
  } catch (const zond::Failure&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const zond::testing::TestFolder scratch(zond::testing::MemoryFileSystemFolder());
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::vector<std::string> lines = zond::SplitLines(bytes);
  CheckLines(bytes, lines);
  size_t pauses = 0;
  const zond::NameBase base(lines, [&pauses] { ++pauses; });
  CheckIndex(lines, base);

  const zond::NameBase loaded = zond::LoadNameBaseFile(scratch.Write("names.list", std::string(bytes)));
  if (loaded.LineCount() != lines.size()) Abort("the loaded file differs");
  for (size_t i = 0; i < lines.size(); ++i) {
    if (loaded.Line(i) != lines[i]) Abort("a loaded line differs");
  }
  return 0;
}
