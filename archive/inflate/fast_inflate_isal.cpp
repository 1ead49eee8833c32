// The fast inflater on ISA-L's igzip, as strict as zlib (strict_isal.h: every block header read
// by zlib's rules before ISA-L inflates the block; the zlib header and the Adler-32 trailer
// ours). Streaming, in input blocks and output pieces of at most 256 KiB (the pieces in the
// taker's room where it offers one), so memory stays the same for every entry size. Each thread
// keeps one workspace (the inflation's memory and an output piece) for all its entries, so
// small entries cost no allocation.
#include <algorithm>
#include <memory>
#include <new>

#include "archive/inflate/fast_inflate.h"
#include "archive/inflate/strict_isal.h"

namespace zond {
namespace {

constexpr size_t kInputBlock = size_t{1} << 18;
constexpr size_t kOutputPiece = size_t{1} << 18;

struct Workspace {
  std::unique_ptr<StrictIsalMemory> memory = StrictIsalMemory::New(kInputBlock);
  unsigned char output[kOutputPiece];  // where the taker offers no room of its own
};

Workspace* ThreadWorkspace() {
  thread_local std::unique_ptr<Workspace> workspace;
  if (!workspace) workspace.reset(new (std::nothrow) Workspace);
  return workspace && workspace->memory ? workspace.get() : nullptr;
}

}  // namespace

bool TryFastInflate(uint32_t size, const FastRead& read, const FastRoom& room,
                    const FastWrite& write) {
  Workspace* w = ThreadWorkspace();
  if (w == nullptr || size == 0) return false;  // zlib decides, and reports its own failure
  StrictIsalInflation inflation(*w->memory, read);
  uint64_t produced = 0;
  while (inflation.ending() == StrictIsalInflation::Ending::kGoing) {
    // Room for one byte more than the size: a byte there shows a stream longer than the entry.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kOutputPiece, uint64_t{size} + 1 - produced));
    size_t space = 0;
    unsigned char* out = room(want, w->output, &space);
    const size_t made = inflation.Inflate(out, space);
    produced += made;
    if (produced > size) return false;
    if (made > 0) write(out, made);
  }
  return inflation.ending() == StrictIsalInflation::Ending::kStreamEnd && produced == size;
}

}  // namespace zond
