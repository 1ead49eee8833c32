#include "archive/inflate/strict_isal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "archive/inflate/GZipFuncs.h"
#include "archive/inflate/deflate_block_rules.h"
#include "platform/failure.h"

namespace zond {
namespace {

// A block starts with at least this much input in the window (or all there is): its whole
// header, and enough that ISA-L builds the tables of its fast decoding, which it skips for a
// last block with little input left.
constexpr size_t kAheadAtBlock = 8192;
static_assert(kAheadAtBlock >= kMaxBlockHeaderBytes);
// Kept before the end when the window moves on: ISA-L holds at most 8 bytes in its bit buffer,
// and the next block may begin in any of them.
constexpr size_t kKeptBehind = 16;
// The bytes of ISA-L's state before its output buffer, of which a saved state keeps the part
// in use (the history of the block going on).
constexpr size_t kStatePrefix = offsetof(inflate_state, tmp_out_buffer);

}  // namespace

std::unique_ptr<StrictIsalMemory> StrictIsalMemory::New(size_t input_block) {
  std::unique_ptr<StrictIsalMemory> memory(new (std::nothrow) StrictIsalMemory);
  if (!memory) return nullptr;
  memory->input_block = input_block;
  memory->input_room = input_block + kAheadAtBlock + kKeptBehind;
  memory->input.reset(new (std::nothrow) unsigned char[memory->input_room]);
  if (!memory->input) return nullptr;
  isal_inflate_init(&memory->state);  // raw deflate: the zlib header and trailer are ours
  return memory;
}

// Reads until `n` bytes from `from` on are held or the input has ended. `from` may lie past the
// bytes read so far (a resumed inflation's next block or trailer): those before it are read too.
void StrictIsalInflation::InputWindow::Hold(uint64_t from, size_t n) {
  if (HeldFrom(from) >= n || ended_) return;
  const uint64_t first = std::min(from, end_);
  const size_t kept = static_cast<size_t>(end_ - first);
  std::memmove(bytes_, bytes_ + (first - begin_), kept);
  begin_ = first;
  Fill(kept);
}

// Every byte held is taken: the next ones, keeping the last few.
void StrictIsalInflation::InputWindow::MoveOn() {
  const size_t kept = static_cast<size_t>(std::min<uint64_t>(kKeptBehind, end_ - begin_));
  std::memmove(bytes_, bytes_ + (end_ - begin_ - kept), kept);
  begin_ = end_ - kept;
  Fill(kept);
}

void StrictIsalInflation::InputWindow::Fill(size_t held) {
  while (held < block_) {
    const size_t got = read_(bytes_ + held, room_ - held);
    if (got == 0) {
      ended_ = true;
      break;
    }
    held += got;
  }
  end_ = begin_ + held;
}

StrictIsalInflation::StrictIsalInflation(StrictIsalMemory& memory, FastRead read)
    : memory_(memory), in_(memory, std::move(read), 0) {}

StrictIsalInflation::StrictIsalInflation(StrictIsalMemory& memory, FastRead read, const Saved& saved)
    : memory_(memory), in_(memory, std::move(read), saved.consumed) {
  produced_ = saved.produced;
  next_bit_ = saved.next_bit;
  adler_ = saved.adler;
  in_block_ = saved.in_block;
  last_ = saved.last;
  blocks_done_ = saved.blocks_done;
  history_size_ = saved.history.size();
  std::memcpy(memory.history, saved.history.data(), history_size_);
  if (in_block_) {
    std::memcpy(&memory.state, saved.isal.data(), saved.isal.size());
    memory.state.next_in = nullptr;
    memory.state.avail_in = 0;
    skip_ = saved.skip;
  }
}

StrictIsalInflation::Saved StrictIsalInflation::Save() const {
  try {
    Saved saved;
    const inflate_state& s = memory_.state;
    if (in_block_) {
      const uint64_t going_on = in_.end() - s.avail_in;
      saved.skip = std::min<uint64_t>(kKeptBehind, going_on);
      saved.consumed = going_on - saved.skip;
    } else {
      saved.consumed = next_bit_ >> 3;
    }
    saved.produced = produced_;
    saved.next_bit = next_bit_;
    saved.adler = adler_;
    saved.in_block = in_block_;
    saved.last = last_;
    saved.blocks_done = blocks_done_;
    if (in_block_) {
      saved.isal.assign(reinterpret_cast<const char*>(&s), kStatePrefix + static_cast<size_t>(s.tmp_out_valid));
    }
    saved.history.assign(reinterpret_cast<const char*>(memory_.history), history_size_);
    return saved;
  } catch (const std::bad_alloc&) {
    throw Failure(kOutOfMemory);
  }
}

size_t StrictIsalInflation::Inflate(unsigned char* out, size_t n) {
  size_t made = 0;
  while (made < n && ending_ == Ending::kGoing) {
    if (!in_block_ && !StartBlock()) break;
    made += Step(out + made, n - made);
  }
  if (ending_ == Ending::kDeclined) made = 0;
  produced_ += made;
  return made;
}

// Between two blocks: the zlib header before the first, the trailer after the last, else the
// next block's header by zlib's rules. False when the stream ends or is declined here.
bool StrictIsalInflation::StartBlock() {
  if (next_bit_ == 0) {
    in_.Hold(0, 2);
    if (in_.end() < 2 || !PlainZlibHeader(in_.At(0))) {
      ending_ = Ending::kDeclined;
      return false;
    }
    next_bit_ = 16;
  }
  if (blocks_done_) {
    ending_ = TrailerMatches((next_bit_ + 7) >> 3) ? Ending::kStreamEnd : Ending::kDeclined;
    return false;
  }
  in_.Hold(next_bit_ >> 3, kAheadAtBlock);
  const BlockHeader header = ReadBlockHeader(in_.At(next_bit_ >> 3), in_.HeldFrom(next_bit_ >> 3), next_bit_ & 7);
  if (header.verdict != BlockVerdict::kTaken) {  // zlib says why
    ending_ = Ending::kDeclined;
    return false;
  }
  last_ = header.last;
  BeginBlock(next_bit_);
  return true;
}

// Starts ISA-L afresh at `bit`, the block marked last and the history given, so that it stops
// at the block's end.
void StrictIsalInflation::BeginBlock(uint64_t bit) {
  inflate_state& s = memory_.state;
  unsigned char* first = in_.At(bit >> 3);
  *first |= static_cast<unsigned char>(1u << (bit & 7));  // the BFINAL bit
  isal_inflate_reset(&s);
  if (history_size_ > 0) isal_inflate_set_dict(&s, memory_.history, static_cast<uint32_t>(history_size_));
  s.next_in = first;
  s.avail_in = static_cast<uint32_t>(in_.HeldFrom(bit >> 3));
  if ((bit & 7) != 0) {  // the rest of the first byte goes into ISA-L's bit buffer
    s.read_in = *first >> (bit & 7);
    s.read_in_length = static_cast<int32_t>(8 - (bit & 7));
    ++s.next_in, --s.avail_in;
  }
  in_block_ = true;
}

// One call of ISA-L in the block going on, into out.
size_t StrictIsalInflation::Step(unsigned char* out, size_t room) {
  inflate_state& s = memory_.state;
  if (s.avail_in == 0 && !in_.ended()) {
    const uint64_t from = in_.end() + skip_;
    skip_ = 0;
    in_.MoveOn();
    if (in_.end() < from) {  // bytes read before are gone (the source changed)
      ending_ = Ending::kDeclined;
      return 0;
    }
    s.next_in = in_.At(from);
    s.avail_in = static_cast<uint32_t>(in_.end() - from);
  }
  s.next_out = out;
  s.avail_out = static_cast<uint32_t>(room);
  const uint32_t input_before = s.avail_in;
  const int result = isal_inflate(&s);
  if (result != ISAL_DECOMP_OK && result != ISAL_END_INPUT && result != ISAL_OUT_OVERFLOW) {
    ending_ = Ending::kDeclined;  // damaged data: zlib says which
    return 0;
  }
  const size_t made = room - s.avail_out;
  if (made > 0) Take(out, made);
  if (s.block_state == ISAL_BLOCK_FINISH) {
    in_block_ = false;
    next_bit_ = (in_.end() - s.avail_in) * 8 - static_cast<uint64_t>(s.read_in_length);
    blocks_done_ = last_;
  } else if (made == 0 && s.avail_in == input_before && (in_.ended() || s.avail_in > 0)) {
    ending_ = Ending::kDeclined;  // cut short, or no progress
  }
  return made;
}

// The bytes made count into the check value, their last 32 KiB into the history: the caller's
// memory is its own again once it has them.
void StrictIsalInflation::Take(const unsigned char* out, size_t made) {
  constexpr size_t kHistory = StrictIsalMemory::kHistory;
  adler_ = isal_adler32(adler_, out, made);
  unsigned char* history = memory_.history;
  if (made >= kHistory) {
    std::memcpy(history, out + made - kHistory, kHistory);
    history_size_ = kHistory;
  } else {
    const size_t kept = std::min(history_size_, kHistory - made);
    std::memmove(history, history + history_size_ - kept, kept);
    std::memcpy(history + kept, out, made);
    history_size_ = kept + made;
  }
}

bool StrictIsalInflation::TrailerMatches(uint64_t at) {
  in_.Hold(at, 4);
  if (in_.HeldFrom(at) < 4) return false;
  const unsigned char* t = in_.At(at);
  return (uint32_t{t[0]} << 24 | uint32_t{t[1]} << 16 | uint32_t{t[2]} << 8 | t[3]) == adler_;
}

}  // namespace zond
