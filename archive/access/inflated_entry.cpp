#include "archive/access/inflated_entry.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/failure.h"

namespace zond {
namespace {

constexpr uint64_t kLastPlace = std::numeric_limits<uint64_t>::max();
// Pieces made on the way to the one asked for are cached only this close before it: the
// read-ahead may ask for them late; farther back they would only push out useful pieces.
constexpr uint64_t kPiecesKeptBehind = 8;

std::shared_ptr<InflatedPiece> NewPiece(size_t size) {
  auto piece = std::make_shared<InflatedPiece>();
  piece->bytes.reset(new (std::nothrow) unsigned char[std::max<size_t>(size, 1)]);
  if (!piece->bytes) throw Failure(kOutOfMemory);
  piece->size = size;
  return piece;
}

uint64_t SpacingFor(uint32_t size) {
  const uint64_t even = (uint64_t{size} + kPointsPerEntry - 1) / kPointsPerEntry;
  const uint64_t rounded = (even + kPieceSize - 1) / kPieceSize * kPieceSize;
  return std::max(kPointSpacing, rounded);
}

}  // namespace

uint64_t InflationMemory::NewEntryId() {
  std::lock_guard<std::mutex> lock(mutex_);
  return next_id_++;
}

void InflationMemory::Forget(uint64_t id) {
  pieces.EraseRange({id, 0}, {id, kLastPlace});
  points.EraseRange({id, 0}, {id, kLastPlace});
  cursors.EraseRange({id, 0}, {id, kLastPlace});
}

InflatedEntry::InflatedEntry(const PackedRegion& packed, uint32_t size, InflationMemory& memory,
                             bool fast)
    : packed_(packed),
      size_(size),
      memory_(memory),
      id_(memory.NewEntryId()),
      spacing_(SpacingFor(size)),
      fast_(fast && kHaveFastInflater) {}

InflatedEntry::~InflatedEntry() { memory_.Forget(id_); }

size_t InflatedEntry::PieceLength(uint64_t index) const {
  return static_cast<size_t>(std::min<uint64_t>(kPieceSize, size_ - index * kPieceSize));
}

size_t InflatedEntry::Read(uint64_t offset, void* out, size_t n) {
  if (offset >= size_) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
  auto* to = static_cast<unsigned char*>(out);
  size_t done = 0;
  while (done < n) {
    const uint64_t at = offset + done;
    const uint64_t index = at / kPieceSize;
    const std::shared_ptr<const InflatedPiece> piece = PieceAt(index);
    const size_t within = static_cast<size_t>(at - index * kPieceSize);
    const size_t take = std::min(n - done, PieceLength(index) - within);
    if (piece == nullptr || within + take > piece->size) RaiseDamage();
    std::memcpy(to + done, piece->bytes.get() + within, take);
    done += take;
  }
  return n;
}

void InflatedEntry::RaiseDamage() const {
  throw DamagedData(damage_->code, damage_->detail, damage_->at);
}

// The piece, or null when the data goes wrong before it.
std::shared_ptr<const InflatedPiece> InflatedEntry::PieceAt(uint64_t index) {
  if (auto piece = memory_.pieces.Get({id_, index})) return piece;
  std::lock_guard<std::mutex> lock(mutex_);
  return MadePiece(index);
}

void InflatedEntry::Prefetch(uint64_t offset) {
  for (uint64_t index = offset / kPieceSize, n = 0;
       n < kPiecesAhead && index * kPieceSize < size_; ++index, ++n) {
    if (memory_.pieces.Get({id_, index})) continue;
    // Piece by piece, and only while no one else inflates the entry: a reader waiting for
    // the next piece gets the entry between two pieces.
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || !MadePiece(index)) return;
  }
}

// PieceAt's work, with the entry's mutex held.
std::shared_ptr<const InflatedPiece> InflatedEntry::MadePiece(uint64_t index) {
  if (auto piece = memory_.pieces.Get({id_, index})) return piece;  // made while we waited
  if (damage_) {
    const uint64_t damaged_index = damage_->at / kPieceSize;
    if (index > damaged_index) return nullptr;
    if (index == damaged_index) return damaged_piece_;
  }
  for (;;) {
    const std::shared_ptr<InflateCursor> cursor = StartFor(index);
    bool declined = false;
    std::shared_ptr<const InflatedPiece> piece = RunTo(*cursor, index, declined);
    if (declined) {
      SwitchToZlib();
      continue;
    }
    // A cursor that can go on waits there for the next piece.
    const uint64_t place = cursor->produced();
    if (piece && place < size_ && cursor->ending() == CursorEnding::kGoing) {
      const size_t footprint = cursor->Footprint();
      memory_.cursors.Put({id_, place}, cursor, footprint);
    }
    return piece;
  }
}

// The nearest place at or before the piece to inflate from: an idle cursor, an access point
// or the start.
std::shared_ptr<InflateCursor> InflatedEntry::StartFor(uint64_t index) {
  const InflationMemory::Key place{id_, index * kPieceSize};
  const InflationMemory::Key first{id_, 0};
  const auto idle = memory_.cursors.Floor(first, place);
  const auto point = memory_.points.Floor(first, place);
  if (idle && (!point || idle->first.second >= point->first.second)) {
    if (std::shared_ptr<InflateCursor> cursor = memory_.cursors.Take(idle->first)) return cursor;
  }
  if (point) return std::shared_ptr<InflateCursor>(point->second->Resume(packed_));
  std::unique_ptr<InflateCursor> fresh = fast_ ? NewFastCursor(packed_) : nullptr;
  if (!fresh) fresh = NewZlibCursor(packed_);
  return std::shared_ptr<InflateCursor>(std::move(fresh));
}

// Inflates piece after piece from where the cursor stands up to the target piece, which it
// returns (null when the data goes wrong before it). declined: the fast cursor gave up, and
// zlib must do it again.
std::shared_ptr<const InflatedPiece> InflatedEntry::RunTo(InflateCursor& cursor, uint64_t target,
                                                          bool& declined) {
  std::shared_ptr<InflatedPiece> scratch;
  for (;;) {
    const uint64_t at = cursor.produced();
    const uint64_t index = at / kPieceSize;
    const size_t length = PieceLength(index);
    const bool kept = index + kPiecesKeptBehind >= target;
    std::shared_ptr<InflatedPiece> piece = kept ? NewPiece(length) : scratch;
    if (!piece) piece = scratch = NewPiece(kPieceSize);
    const size_t got = cursor.Inflate(piece->bytes.get(), length);
    const bool last = at + length == size_;
    if (got < length || (last && !EndChecked(cursor))) {
      if (cursor.fast()) {
        declined = true;
        return nullptr;
      }
      RecordDamage(cursor, at, got < length ? at + got : uint64_t{size_} - 1, std::move(piece));
      return index == target ? damaged_piece_ : nullptr;
    }
    Keep(index, kept ? piece : nullptr, cursor);
    if (index == target) return piece;
  }
}

// After a piece is made: the piece to the cache, and an access point where one is due.
void InflatedEntry::Keep(uint64_t index, const std::shared_ptr<InflatedPiece>& piece,
                         InflateCursor& cursor) {
  if (piece) memory_.pieces.Put({id_, index}, piece, piece->size + sizeof(InflatedPiece));
  const uint64_t place = cursor.produced();
  if (place == size_) return;
  if (place % spacing_ == 0 && !memory_.points.Get({id_, place})) {
    std::shared_ptr<const AccessPoint> point = cursor.Mark();
    const size_t footprint = point->Footprint();
    memory_.points.Put({id_, place}, std::move(point), footprint);
  }
}

// At the entry's size: the stream's end, looked for and its check value verified as the
// unpacker does. False when the fast cursor cannot say (zlib must); for zlib a wrong value
// is recorded as damage at the last byte.
bool InflatedEntry::EndChecked(InflateCursor& cursor) {
  if (end_checked_) return true;
  if (cursor.fast()) {
    unsigned char extra = 0;
    end_checked_ = cursor.Inflate(&extra, 1) == 0 && cursor.ending() == CursorEnding::kStreamEnd;
    return end_checked_;
  }
  auto scratch = NewPiece(kPieceSize);
  uint64_t searched = 0;
  while (cursor.ending() == CursorEnding::kGoing && searched < kTrailerSearchLimit) {
    searched += cursor.Inflate(scratch->bytes.get(),
                               static_cast<size_t>(std::min<uint64_t>(kPieceSize, kTrailerSearchLimit - searched)));
  }
  end_checked_ = cursor.ending() != CursorEnding::kFailed;
  return end_checked_;
}

// zlib's verdict on a piece it could not make whole: bad data, or a stream or packed bytes
// that end before the entry's size, at the first byte not made; a wrong check value (or bad
// data looked at after the size) at the last byte, so that only a read to the end fails.
void InflatedEntry::RecordDamage(const InflateCursor& cursor, uint64_t at, uint64_t place,
                                 std::shared_ptr<InflatedPiece> piece) {
  const bool failed = cursor.ending() == CursorEnding::kFailed;
  std::string detail = failed ? cursor.failure_detail() : std::string();
  if (!failed) {
    detail = (cursor.ending() == CursorEnding::kStreamEnd ? "the stream ends after "
                                                           : "the packed bytes end after ") +
             std::to_string(place) + " of " + std::to_string(size_) + " bytes";
  }
  piece->size = static_cast<size_t>(place - at);
  damage_ = Damage{place, failed ? cursor.failure_code() : Z_DATA_ERROR, std::move(detail)};
  damaged_piece_ = std::move(piece);
}

void InflatedEntry::SwitchToZlib() {
  fast_ = false;
  memory_.points.EraseRange({id_, 0}, {id_, kLastPlace});
  memory_.cursors.EraseRange({id_, 0}, {id_, kLastPlace});
}

}  // namespace zond
