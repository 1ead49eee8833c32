// The fast inflater on ISA-L's igzip, made as strict as zlib. ISA-L takes some streams that zlib
// refuses (incomplete code sets whose missing codes are never used), so ISA-L never starts a
// block unseen: each block's header is read first by zlib's rules (deflate_block_rules.h), then
// marked last in the input window, so that ISA-L stops at the block's end, where the next header
// is read. ISA-L inflates raw deflate here; the zlib header and the Adler-32 trailer are ours.
// Streaming, in input blocks and output pieces of at most 256 KiB (the pieces in the taker's
// room where it offers one), so memory stays the same for every entry size. Each thread keeps
// one workspace (the inflater's state and the buffers) for all its entries, so small entries
// cost no allocation.
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "archive/inflate/deflate_block_rules.h"
#include "archive/inflate/fast_inflate.h"

namespace zond {
namespace {

constexpr size_t kInputBlock = size_t{1} << 18;
constexpr size_t kOutputPiece = size_t{1} << 18;
constexpr size_t kWindow = size_t{1} << 15;  // the farthest a match reaches back
// A block starts with at least this much input in the window (or all there is): its whole
// header, and enough that ISA-L builds the tables of its fast decoding, which it skips for a
// last block with little input left.
constexpr size_t kAheadAtBlock = 8192;
static_assert(kAheadAtBlock >= kMaxBlockHeaderBytes);
// Kept before the end when the window moves on: ISA-L holds at most 8 bytes in its bit buffer,
// and the next block may begin in any of them.
constexpr size_t kKeptBehind = 16;

// Room for the packed bytes of an InputWindow.
constexpr size_t kInputRoom = kInputBlock + kAheadAtBlock + kKeptBehind;

// The packed bytes in a window that moves on as they are used; positions count from the
// stream's first byte. `bytes`: kInputRoom of them, the workspace's.
class InputWindow {
 public:
  InputWindow(const FastRead& read, unsigned char* bytes) : read_(read), bytes_(bytes) {}
  // Reads until `n` bytes from `from` on are held or the input has ended.
  void Hold(uint64_t from, size_t n) {
    if (end_ - from >= n || ended_) return;
    const size_t kept = static_cast<size_t>(end_ - from);
    std::memmove(bytes_, bytes_ + (from - begin_), kept);
    begin_ = from;
    Fill(kept);
  }
  // Every byte held is taken: the next ones, keeping the last few.
  void MoveOn() {
    const size_t kept = static_cast<size_t>(std::min<uint64_t>(kKeptBehind, end_ - begin_));
    std::memmove(bytes_, bytes_ + (end_ - begin_ - kept), kept);
    begin_ = end_ - kept;
    Fill(kept);
  }
  unsigned char* At(uint64_t pos) { return bytes_ + (pos - begin_); }
  uint64_t end() const { return end_; }
  bool ended() const { return ended_; }

 private:
  void Fill(size_t held) {
    while (held < kInputBlock) {
      const size_t got = read_(bytes_ + held, kInputRoom - held);
      if (got == 0) {
        ended_ = true;
        break;
      }
      held += got;
    }
    end_ = begin_ + held;
  }

  const FastRead& read_;
  unsigned char* const bytes_;
  uint64_t begin_ = 0;
  uint64_t end_ = 0;
  bool ended_ = false;
};

struct Workspace {
  inflate_state state;
  unsigned char input[kInputRoom];
  unsigned char output[kOutputPiece];  // where the taker offers no room of its own
  unsigned char window[kWindow];       // the last bytes made: the next block's history
};

Workspace* ThreadWorkspace() {
  thread_local std::unique_ptr<Workspace> workspace;
  if (!workspace) workspace.reset(new (std::nothrow) Workspace);
  return workspace.get();
}

// One entry's inflation, block by block.
class StrictInflation {
 public:
  StrictInflation(Workspace& w, uint32_t size, const FastRead& read, const FastRoom& room,
                  const FastWrite& write)
      : w_(w), size_(size), in_(read, w.input), room_(room), write_(write) {}

  bool Run() {
    in_.Hold(0, 2);
    if (in_.end() < 2 || !PlainZlibHeader(in_.At(0))) return false;
    uint64_t bit = 16;  // where the next block begins
    for (bool last = false; !last;) {
      in_.Hold(bit >> 3, kAheadAtBlock);
      const BlockHeader header = ReadBlockHeader(in_.At(bit >> 3), in_.end() - (bit >> 3), bit & 7);
      if (header.verdict != BlockVerdict::kTaken) return false;  // zlib says why
      last = header.last;
      if (!InflateBlock(bit)) return false;
      bit = (in_.end() - w_.state.avail_in) * 8 - static_cast<uint64_t>(w_.state.read_in_length);
    }
    return TrailerMatches((bit + 7) >> 3) && produced_ == size_;
  }

 private:
  // Starts ISA-L afresh at `bit`, the block marked last and the window given as its history,
  // and inflates until the block's end. False: the block fails or the output passes the size.
  bool InflateBlock(uint64_t bit) {
    inflate_state& s = w_.state;
    unsigned char* first = in_.At(bit >> 3);
    *first |= static_cast<unsigned char>(1u << (bit & 7));  // the BFINAL bit
    isal_inflate_reset(&s);
    if (history_size_ > 0) isal_inflate_set_dict(&s, w_.window, static_cast<uint32_t>(history_size_));
    s.next_in = first;
    s.avail_in = static_cast<uint32_t>(in_.end() - (bit >> 3));
    if ((bit & 7) != 0) {  // the rest of the first byte goes into ISA-L's bit buffer
      s.read_in = *first >> (bit & 7);
      s.read_in_length = static_cast<int32_t>(8 - (bit & 7));
      ++s.next_in, --s.avail_in;
    }
    while (s.block_state != ISAL_BLOCK_FINISH) {
      if (s.avail_in == 0 && !in_.ended()) {
        const uint64_t end = in_.end();
        in_.MoveOn();
        s.next_in = in_.At(end);
        s.avail_in = static_cast<uint32_t>(in_.end() - end);
      }
      if (!Step()) return false;
    }
    return true;
  }

  // One call of ISA-L into the next output piece, with room for one byte more than the size:
  // a byte there shows a stream longer than the entry.
  bool Step() {
    inflate_state& s = w_.state;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kOutputPiece, uint64_t{size_} + 1 - produced_));
    size_t space = 0;
    unsigned char* out = room_(want, w_.output, &space);
    s.next_out = out;
    s.avail_out = static_cast<uint32_t>(space);
    const uint32_t input_before = s.avail_in;
    const int result = isal_inflate(&s);
    if (result != ISAL_DECOMP_OK && result != ISAL_END_INPUT && result != ISAL_OUT_OVERFLOW) {
      return false;  // damaged data: zlib says which
    }
    const size_t made = space - s.avail_out;
    produced_ += made;
    if (produced_ > size_) return false;
    if (made > 0) Take(out, made);
    const bool stuck = made == 0 && s.avail_in == input_before;
    return !(stuck && (in_.ended() || s.avail_in > 0));  // cut short, or no progress
  }

  // The bytes made go to the taker, their last kWindow first into the window: the taker's
  // room is its own again once it has them.
  void Take(const unsigned char* out, size_t made) {
    adler_ = isal_adler32(adler_, out, made);
    if (made >= kWindow) {
      std::memcpy(w_.window, out + made - kWindow, kWindow);
      history_size_ = kWindow;
    } else {
      const size_t kept = std::min(history_size_, kWindow - made);
      std::memmove(w_.window, w_.window + history_size_ - kept, kept);
      std::memcpy(w_.window + kept, out, made);
      history_size_ = kept + made;
    }
    write_(out, made);
  }

  bool TrailerMatches(uint64_t at) {
    in_.Hold(at, 4);
    if (in_.end() - at < 4) return false;
    const unsigned char* t = in_.At(at);
    return (uint32_t{t[0]} << 24 | uint32_t{t[1]} << 16 | uint32_t{t[2]} << 8 | t[3]) == adler_;
  }

  Workspace& w_;
  const uint32_t size_;
  InputWindow in_;
  const FastRoom& room_;
  const FastWrite& write_;
  uint64_t produced_ = 0;
  uint32_t adler_ = 1;
  size_t history_size_ = 0;  // of w_.window
};

}  // namespace

bool TryFastInflate(uint32_t size, const FastRead& read, const FastRoom& room,
                    const FastWrite& write) {
  Workspace* w = ThreadWorkspace();
  if (w == nullptr || size == 0) return false;  // zlib decides, and reports its own failure
  return StrictInflation(*w, size, read, room, write).Run();
}

}  // namespace zond
