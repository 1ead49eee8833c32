// ISA-L's igzip made as strict as zlib, the one inflation loop of both fast paths (the
// unpacker's TryFastInflate and the fast inflate cursor of random access). ISA-L takes some
// streams that zlib refuses (incomplete code sets whose missing codes are never used), so ISA-L
// never starts a block unseen: each block's header is read first by zlib's rules
// (deflate_block_rules.h), then marked last in the input window, so that ISA-L stops at the
// block's end, where the next header is read. ISA-L inflates raw deflate; the zlib header
// (PlainZlibHeader) and the Adler-32 trailer are checked here. The bytes come in pieces of any
// size into the caller's memory, and the whole state between two pieces can be saved and gone
// on from later (the cursor's access points). Native build only.
#pragma once

#include <isa-l/igzip_lib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "archive/inflate/fast_inflate.h"

namespace zond {

// What one inflation works in: ISA-L's state, the window of packed bytes (read input_block at a
// time) and the last 32 KiB made, the next block's history. Reused from entry to entry.
struct StrictIsalMemory {
  static constexpr size_t kHistory = size_t{1} << 15;
  // Null when the memory cannot be had.
  static std::unique_ptr<StrictIsalMemory> New(size_t input_block);
  size_t Footprint() const { return sizeof(StrictIsalMemory) + input_room; }

  inflate_state state;
  unsigned char history[kHistory];
  size_t input_block = 0;
  size_t input_room = 0;
  std::unique_ptr<unsigned char[]> input;
};

class StrictIsalInflation {
 public:
  enum class Ending {
    kGoing,
    kStreamEnd,  // the last block ended and the trailer matched the bytes made
    kDeclined,   // anything else: a header zlib may not take, damaged data, a cut stream
  };

  // The inflation's state between two pieces. The packed bytes go on from `consumed`, the first
  // `skip` of them already in ISA-L's state (they are read again: the next block may begin
  // among them).
  struct Saved {
    uint64_t consumed = 0;
    uint64_t skip = 0;
    uint64_t produced = 0;
    uint64_t next_bit = 0;
    uint32_t adler = 1;
    bool in_block = false;
    bool last = false;
    bool blocks_done = false;
    std::string isal;     // ISA-L's state in a block: all but its unused buffer
    std::string history;  // the last bytes made, up to 32 KiB
    size_t Footprint() const { return sizeof(Saved) + isal.size() + history.size(); }
  };

  // From the stream's first byte. REQUIRES: memory outlives this; read gives the packed bytes
  // in order (0 at their end) and may fail with an exception, which passes through Inflate.
  StrictIsalInflation(StrictIsalMemory& memory, FastRead read);
  // Where `saved` was made; read gives the packed bytes from saved.consumed on.
  StrictIsalInflation(StrictIsalMemory& memory, FastRead read, const Saved& saved);
  StrictIsalInflation(const StrictIsalInflation&) = delete;
  StrictIsalInflation& operator=(const StrictIsalInflation&) = delete;

  // Up to n more bytes into out; fewer only once the ending is no longer kGoing (bytes of a
  // declined call are not counted).
  size_t Inflate(unsigned char* out, size_t n);
  // REQUIRES: ending() is kGoing. Fails with "Out of memory".
  Saved Save() const;

  Ending ending() const { return ending_; }
  uint64_t produced() const { return produced_; }

 private:
  class InputWindow {
   public:
    InputWindow(StrictIsalMemory& memory, FastRead read, uint64_t start)
        : read_(std::move(read)), bytes_(memory.input.get()), block_(memory.input_block),
          room_(memory.input_room), begin_(start), end_(start) {}
    void Hold(uint64_t from, size_t n);
    void MoveOn();
    unsigned char* At(uint64_t pos) { return bytes_ + (pos - begin_); }
    // How many bytes from `pos` on are held (0 for a place past them).
    size_t HeldFrom(uint64_t pos) const { return end_ > pos ? static_cast<size_t>(end_ - pos) : 0; }
    uint64_t end() const { return end_; }
    bool ended() const { return ended_; }

   private:
    void Fill(size_t held);

    FastRead read_;
    unsigned char* const bytes_;
    const size_t block_;
    const size_t room_;
    uint64_t begin_;
    uint64_t end_;
    bool ended_ = false;
  };

  bool StartBlock();
  void BeginBlock(uint64_t bit);
  size_t Step(unsigned char* out, size_t room);
  void Take(const unsigned char* out, size_t made);
  bool TrailerMatches(uint64_t at);

  StrictIsalMemory& memory_;
  InputWindow in_;
  Ending ending_ = Ending::kGoing;
  uint64_t produced_ = 0;
  uint64_t next_bit_ = 0;  // where the next block begins; 0: the zlib header is not read yet
  uint64_t skip_ = 0;      // of the next bytes read, those ISA-L's state holds (Saved::skip)
  uint32_t adler_ = 1;
  size_t history_size_ = 0;
  bool in_block_ = false;
  bool last_ = false;         // the block going on is the stream's last
  bool blocks_done_ = false;  // the last block ended: the trailer comes
};

}  // namespace zond
