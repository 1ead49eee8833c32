// The fast inflater of the native build (ISA-L's igzip), tried before zlib for a compressed
// entry. zlib stays the judge of every outcome: the fast inflater only ever takes the plain
// case, a zlib stream whose header zlib accepts (no preset dictionary) that ends cleanly with
// exactly `size` bytes and a matching Adler-32 trailer. Anything else it declines (more data
// than `size`, a cut or damaged stream, gzip or raw deflate, input that ends early), and the
// caller drops what it was given and lets zlib decide outcome and message.
// The win32 build has no fast inflater: kHaveFastInflater is false there and TryFastInflate
// declines at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zond {

#ifdef ZOND_HAVE_FAST_INFLATER
inline constexpr bool kHaveFastInflater = true;
#else
inline constexpr bool kHaveFastInflater = false;
#endif

// Up to n packed bytes into buffer; 0 at the end of the input (or when it cannot be read).
using FastRead = std::function<size_t(unsigned char* buffer, size_t n)>;
// Room for up to `want` inflated bytes (at least min(want, kFastLeastRoom)), its size in
// *room: the inflater's own `scratch` or the taker's buffer, filled in place.
inline constexpr size_t kFastLeastRoom = size_t{32} << 10;
using FastRoom = std::function<unsigned char*(size_t want, unsigned char* scratch, size_t* room)>;
// Takes inflated bytes in order, made in the last room given; its failures (a full disk) pass
// through TryFastInflate.
using FastWrite = std::function<void(const unsigned char* data, size_t n)>;

// True when the stream read through `read` inflated, through `room` and `write`, to exactly `size` bytes
// (size > 0) with its trailer checked. False: declined (also when the inflater's memory
// cannot be had); `write` may have taken bytes that the caller must drop.
// The two header bytes as zlib's inflate takes them without a dictionary: deflate, a window
// of at most 32 KiB, the check bits right, no preset dictionary. The fast inflater is not
// asked to judge any other header (TryFastInflate, and the fast inflate cursor).
inline bool PlainZlibHeader(const unsigned char* h) {
  return (h[0] & 0x0F) == 8 && (h[0] >> 4) <= 7 && ((h[0] << 8) | h[1]) % 31 == 0 &&
         (h[1] & 0x20) == 0;
}

#ifdef ZOND_HAVE_FAST_INFLATER
bool TryFastInflate(uint32_t size, const FastRead& read, const FastRoom& room,
                    const FastWrite& write);
#else
inline bool TryFastInflate(uint32_t, const FastRead&, const FastRoom&, const FastWrite&) {
  return false;
}
#endif
// The same, always inflating into the inflater's own room.
inline bool TryFastInflate(uint32_t size, const FastRead& read, const FastWrite& write) {
  return TryFastInflate(
      size, read,
      [](size_t want, unsigned char* scratch, size_t* room) {
        *room = want;
        return scratch;
      },
      write);
}

}  // namespace zond
