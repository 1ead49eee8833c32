// The fast inflater on ISA-L's igzip: streaming, in input blocks of 64 KiB and output pieces
// of at most 256 KiB, so memory stays the same for every entry size. Each thread keeps one
// workspace (the inflater's state and both buffers) for all its entries, so small entries
// cost no allocation.
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <memory>
#include <new>

#include "archive/inflate/fast_inflate.h"

namespace zond {
namespace {

constexpr size_t kInputBlock = size_t{1} << 18;
constexpr size_t kOutputPiece = size_t{1} << 18;

struct Workspace {
  inflate_state state;
  unsigned char input[kInputBlock];
  unsigned char output[kOutputPiece];
};

Workspace* ThreadWorkspace() {
  thread_local std::unique_ptr<Workspace> workspace;
  if (!workspace) workspace.reset(new (std::nothrow) Workspace);
  return workspace.get();
}

}  // namespace

bool TryFastInflate(uint32_t size, const FastRead& read, const FastRoom& room,
                    const FastWrite& write) {
  Workspace* w = ThreadWorkspace();
  if (w == nullptr || size == 0) return false;  // zlib decides, and reports its own failure
  inflate_state& s = w->state;
  isal_inflate_init(&s);
  s.crc_flag = ISAL_ZLIB;  // header and Adler-32 trailer read and checked by the inflater
  size_t got = read(w->input, kInputBlock);
  if (got < 2 || !PlainZlibHeader(w->input)) return false;
  s.next_in = w->input;
  s.avail_in = static_cast<uint32_t>(got);
  bool input_ended = false;
  // Room for one byte more than size: a byte there shows a stream longer than the entry.
  const uint64_t limit = uint64_t{size} + 1;
  uint64_t produced = 0;
  while (s.block_state != ISAL_BLOCK_FINISH) {
    if (s.avail_in == 0 && !input_ended) {
      got = read(w->input, kInputBlock);
      s.next_in = w->input;
      s.avail_in = static_cast<uint32_t>(got);
      input_ended = got == 0;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kOutputPiece, limit - produced));
    size_t space = 0;
    unsigned char* out = room(want, w->output, &space);
    s.next_out = out;
    s.avail_out = static_cast<uint32_t>(space);
    const uint32_t input_before = s.avail_in;
    const int result = isal_inflate(&s);
    if (result != ISAL_DECOMP_OK && result != ISAL_END_INPUT && result != ISAL_OUT_OVERFLOW) {
      return false;  // damaged data, a bad trailer, a dictionary: zlib says which
    }
    const size_t made = space - s.avail_out;
    produced += made;
    if (produced > size) return false;
    if (made > 0) write(out, made);
    const bool stuck = made == 0 && s.avail_in == input_before;
    if (stuck && (input_ended || s.avail_in > 0)) return false;  // cut short, or no progress
  }
  return produced == size;
}

}  // namespace zond
