// Random access to the inflated bytes of one compressed entry, read by many threads at once.
// A read is served from pieces of kPieceSize bytes; a piece not at hand is made by inflating
// forward from the nearest place known before it: an idle cursor that an earlier read left
// there, an access point that an earlier pass recorded (every few MiB), or the start. The
// pieces go to a cache that all entries share, so a reader that goes in order inflates every
// byte once, whatever the order in which the kernel's read-ahead asks for them.
//
// The bytes and outcomes are the unpacker's: the first `size` bytes of the stream; after them
// the stream's end is looked for within kTrailerSearchLimit and its check value verified,
// before the last byte is given out. The fast inflater goes first where the build has one;
// wherever it declines, zlib inflates the entry again from its start and decides, from then
// on alone. Data that goes wrong (bad data, a stream that ends before `size`, a wrong check
// value) makes every read that reaches its place fail with DamagedData; the bytes before it
// stay readable. The entry's memory (pieces, points, idle cursors) is bounded by the shared
// InflationMemory, which lets the least recently used go.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "archive/inflate/GZipFuncs.h"
#include "archive/access/bounded_store.h"
#include "archive/inflate/inflate_cursor.h"
#include "archive/inflate/fast_inflate.h"

namespace zond {

inline constexpr size_t kPieceSize = size_t{1} << 17;
// Access points stand every kPointSpacing inflated bytes, farther apart in entries so large
// that they would need more than kPointsPerEntry of them.
inline constexpr uint64_t kPointSpacing = uint64_t{4} << 20;
inline constexpr uint64_t kPointsPerEntry = 256;
// How far Prefetch goes ahead of a read, in pieces.
inline constexpr uint64_t kPiecesAhead = 4;

// A piece of inflated bytes (kPieceSize, less at an entry's end or where its data goes wrong).
struct InflatedPiece {
  std::unique_ptr<unsigned char[]> bytes;
  size_t size = 0;
};

// The memory that the entries of one archive (or of several) share, each part bounded.
class InflationMemory {
 public:
  using Key = std::pair<uint64_t, uint64_t>;  // an entry's id, then a piece's index or a place

  explicit InflationMemory(size_t piece_budget = size_t{32} << 20,
                           size_t point_budget = size_t{32} << 20,
                           size_t cursor_budget = size_t{8} << 20)
      : pieces(piece_budget), points(point_budget), cursors(cursor_budget) {}

  uint64_t NewEntryId();
  // Everything kept for one entry leaves.
  void Forget(uint64_t id);

  BoundedStore<Key, const InflatedPiece> pieces;
  BoundedStore<Key, const AccessPoint> points;
  BoundedStore<Key, InflateCursor> cursors;

 private:
  std::mutex mutex_;
  uint64_t next_id_ = 0;
};

// A read that reaches the place where an entry's data goes wrong: zlib's result code and
// word (DecompressionError), and the first byte that cannot be given out.
class DamagedData : public DecompressionError {
 public:
  DamagedData(int code, std::string detail, uint64_t at)
      : DecompressionError(code, std::move(detail)), at_(at) {}
  uint64_t at() const { return at_; }

 private:
  uint64_t at_;
};

class InflatedEntry {
 public:
  // REQUIRES: packed.source and memory outlive the entry. fast: whether the fast inflater
  // may go first (where the build has one).
  InflatedEntry(const PackedRegion& packed, uint32_t size, InflationMemory& memory,
                bool fast = kHaveFastInflater);
  ~InflatedEntry();
  InflatedEntry(const InflatedEntry&) = delete;
  InflatedEntry& operator=(const InflatedEntry&) = delete;

  // Copies min(n, size - offset) bytes from offset on into out and returns their number (0
  // at or past the end). Fails with DamagedData, "Stream read error" when the archive ends
  // inside the packed bytes (nothing of that is remembered: the next read tries again), and
  // "Out of memory".
  size_t Read(uint64_t offset, void* out, size_t n);
  // Makes the kPiecesAhead pieces from offset on now, unless they are at hand or another
  // thread inflates the entry: a reader in order asks for them next. Fails as Read does.
  void Prefetch(uint64_t offset);
  uint32_t size() const { return size_; }

 private:
  struct Damage {
    uint64_t at;
    int code;
    std::string detail;
  };

  std::shared_ptr<const InflatedPiece> PieceAt(uint64_t index);
  std::shared_ptr<const InflatedPiece> MadePiece(uint64_t index);
  std::shared_ptr<InflateCursor> StartFor(uint64_t index);
  std::shared_ptr<const InflatedPiece> RunTo(InflateCursor& cursor, uint64_t target, bool& declined);
  bool EndChecked(InflateCursor& cursor);
  void Keep(uint64_t index, const std::shared_ptr<InflatedPiece>& piece, InflateCursor& cursor);
  // at: where the piece starts; place: the first byte that cannot be given out.
  void RecordDamage(const InflateCursor& cursor, uint64_t at, uint64_t place,
                    std::shared_ptr<InflatedPiece> piece);
  void SwitchToZlib();
  size_t PieceLength(uint64_t index) const;
  [[noreturn]] void RaiseDamage() const;

  const PackedRegion packed_;
  const uint32_t size_;
  InflationMemory& memory_;
  const uint64_t id_;
  const uint64_t spacing_;

  std::mutex mutex_;  // one inflation of the entry at a time; guards what follows
  bool fast_;
  bool end_checked_ = false;
  std::optional<Damage> damage_;
  std::shared_ptr<const InflatedPiece> damaged_piece_;  // the bytes before the damage in its piece
};

}  // namespace zond
