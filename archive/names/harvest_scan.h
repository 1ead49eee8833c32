// The reading round of a harvest: every entry and source read once on all workers, each
// path-like string tried as it stands (verbatim), in variants and without leading folders,
// and kept with the entry's relative strings and a text entry's tokens for the later rounds;
// each entry's head and content guess noted. Internal to the harvest.
#pragma once

#include <vector>

#include "archive/names/harvest_state.h"

namespace zond::harvest {

struct ScanInputs {
  const std::vector<HarvestArchive>& archives;
  const std::vector<HarvestSource>& sources;
  const SoughtHashes& unknown;  // the unknown hashes by place
  const std::vector<uint32_t>& slot_of_place;
  StringStore& strings;
  StringStore& tokens;
  unsigned workers;
  HarvestProgress* progress;
};

struct ScanOutcome {
  Family verbatim{HarvestMethod::kVerbatim, {}, 0, 0, {}};
  Family variant{HarvestMethod::kVariant, {}, 0, 0, {}};
  Family suffix{HarvestMethod::kSuffix, {}, 0, 0, {}};
  std::vector<HarvestFailure> unreadable;
};

ScanOutcome ScanAll(std::vector<Entry>& entries, const ScanInputs& in);

// Reads the entry again and hands each relative string it holds to `found` (an entry that
// held more than could be kept).
void RescanRelatives(const ByteSource& source, const Entry& entry,
                     const std::function<void(std::string_view text, unsigned up)>& found);

}  // namespace zond::harvest
