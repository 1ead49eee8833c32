/*
 * Picks the entries to look at, reads their heads in parallel and collects the extensions found.
 * The choice and the collecting run on the calling thread, so only the reading is shared among
 * workers.
 */
#include "archive/names/extension_guess.h"

#include <string_view>
#include <unordered_set>
#include <vector>

#include "archive/inflate/entry_content.h"
#include "archive/names/content_signature.h"
#include "platform/parallel_for.h"

namespace zond {

std::unordered_map<uint32_t, std::string> GuessUnknownExtensions(
    const ByteSource& archive, const RecordTable& table,
    const std::function<bool(uint32_t hash)>& unknown, unsigned workers) {
  std::vector<uint32_t> chosen;
  std::unordered_set<uint32_t> seen;
  for (uint32_t i = 0; i < table.records.size(); ++i) {
    const uint32_t hash = table.records[i].hash;
    // `unknown` is asked first, so only selected hashes are remembered; insert fails for a
    // repeated hash, which leaves its first entry.
    if (unknown(hash) && seen.insert(hash).second) chosen.push_back(i);
  }
  // One slot for each chosen entry: a worker writes only its own, so no lock is needed.
  std::vector<std::string_view> guesses(chosen.size());
  platform::ParallelFor(chosen.size(), workers, [&](unsigned, size_t k) {
    const EntryRecord& record = table.records[chosen[k]];
    try {
      guesses[k] = GuessExtension(ReadEntryHead(archive, record, kSignatureHeadSize), record.size);
    } catch (const std::bad_alloc&) {
      // Running out of memory says nothing about the entry, so it must not pass for "no
      // extension".
      throw;
    } catch (const std::exception&) {
      // No extension; the entry's own unpacking reports what is wrong with it.
    }
  });
  std::unordered_map<uint32_t, std::string> extensions;
  for (size_t k = 0; k < chosen.size(); ++k) {
    if (!guesses[k].empty()) extensions.emplace(table.records[chosen[k]].hash, guesses[k]);
  }
  return extensions;
}

}  // namespace zond
