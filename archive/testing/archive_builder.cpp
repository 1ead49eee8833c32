/*
 * Assembles an archive from header words, records and loose bytes, and emits it as a string or a
 * file. The setters and Add calls only collect; nothing is laid out until output is asked for.
 * Records then assigns the offsets, Pieces serializes header, table and entry data into one piece
 * at offset 0 and appends the placed pieces, and Bytes and WriteFile lay those pieces down in that
 * order. Output leaves the builder unchanged, so more can be added and emitted again.
 */
#include "archive/testing/archive_builder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/fs_path.h"

namespace zond::testing {
namespace {

uint32_t Reversed(uint32_t w) {
  ReverseDword(w);
  return w;
}

[[noreturn]] void Die(const char* what, const std::string& path) {
  std::fprintf(stderr, "ArchiveBuilder: %s %s\n", what, path.c_str());
  std::abort();
}

// 64-bit positioned writes through the C library, also in the 32-bit Windows build.
bool SeekTo(std::FILE* f, uint64_t pos) {
#if defined(_WIN32)
  return _fseeki64(f, static_cast<__int64>(pos), SEEK_SET) == 0;
#else
  return fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0;
#endif
}

}  // namespace

std::string LittleEndianBytes(uint32_t value) {
  std::string bytes(4, '\0');
  // The cast keeps the low byte of each shift: 0x12345678 becomes 78 56 34 12.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

ArchiveBuilder& ArchiveBuilder::SetWords(uint32_t word0, uint32_t word1, uint32_t word2,
                                         uint32_t word4) {
  word0_ = word0;
  word1_ = word1;
  word2_ = word2;
  word4_ = word4;
  return *this;
}

ArchiveBuilder& ArchiveBuilder::SetCount(uint32_t count) {
  count_ = count;
  // Drops an earlier SetStoredCount, which Pieces would otherwise prefer; of the two setters the
  // later call wins.
  stored_count_.reset();
  return *this;
}

ArchiveBuilder& ArchiveBuilder::SetStoredCount(uint32_t stored) {
  stored_count_ = stored;
  return *this;
}

ArchiveBuilder& ArchiveBuilder::AddRecord(const EntryRecord& record) {
  entries_.push_back({record, std::nullopt});
  return *this;
}

ArchiveBuilder& ArchiveBuilder::AddStored(uint32_t hash, std::string content) {
  // Taken before the content is moved into the entry. The offset 0 below is a placeholder that
  // Records replaces.
  const auto size = static_cast<uint32_t>(content.size());
  entries_.push_back({{hash, 0, size, size}, std::move(content)});
  return *this;
}

ArchiveBuilder& ArchiveBuilder::AddCompressed(uint32_t hash, std::string packed, uint32_t size) {
  const auto zsize = static_cast<uint32_t>(packed.size());
  entries_.push_back({{hash, 0, size, zsize}, std::move(packed)});
  return *this;
}

ArchiveBuilder& ArchiveBuilder::PlaceData(uint64_t offset, std::string bytes) {
  placed_.push_back({offset, std::move(bytes)});
  return *this;
}

std::vector<EntryRecord> ArchiveBuilder::Records() const {
  std::vector<EntryRecord> records;
  // Data starts after the whole table, and raw records take up table space too. Pieces writes 20
  // header bytes and 16 per record, which the two constants must match: with two entries the first
  // data lands at 20 + 32 = 52.
  uint64_t next = kHeaderSize + kRecordSize * entries_.size();
  for (const Entry& e : entries_) {
    EntryRecord r = e.record;
    if (e.data) {
      r.offset = static_cast<uint32_t>(next);
      next += e.data->size();
    }
    records.push_back(r);
  }
  return records;
}

std::vector<ArchiveBuilder::Piece> ArchiveBuilder::Pieces() const {
  const uint32_t count = count_.value_or(static_cast<uint32_t>(entries_.size()));
  // A count of 2 in a big-endian archive is reversed to 0x02000000 and so stored as 00 00 00 02. A
  // count from SetStoredCount skips the reversal.
  const uint32_t stored_count = stored_count_.value_or(big_endian_ ? Reversed(count) : count);
  auto word = [&](uint32_t w) { return LittleEndianBytes(big_endian_ ? Reversed(w) : w); };
  std::string head = LittleEndianBytes(word0_) + LittleEndianBytes(word1_) + word(word2_) +
                     LittleEndianBytes(stored_count) + LittleEndianBytes(word4_);
  for (const EntryRecord& r : Records()) {
    head += word(r.hash) + word(r.offset) + word(r.size) + word(r.zsize);
  }
  for (const Entry& e : entries_) {
    if (e.data) head += *e.data;
  }
  // The head goes first so that placed bytes can overwrite parts of the header, table or entry
  // data.
  std::vector<Piece> pieces{{0, std::move(head)}};
  pieces.insert(pieces.end(), placed_.begin(), placed_.end());
  return pieces;
}

std::string ArchiveBuilder::Bytes() const {
  std::string bytes;
  for (const Piece& p : Pieces()) {
    const uint64_t end = p.offset + p.bytes.size();
    // Grows only, filling gaps with zeros. The gaps take real memory here: a piece at 0x90000000
    // needs a string of more than 2 GiB, where WriteFile merely seeks.
    if (bytes.size() < end) bytes.resize(static_cast<size_t>(end), '\0');
    bytes.replace(static_cast<size_t>(p.offset), p.bytes.size(), p.bytes);
  }
  return bytes;
}

namespace {
// The program's path text (UTF-8 on Windows) opened as the platform layer would open it.
std::FILE* OpenForWriting(const std::string& path) {
  const std::filesystem::path native = platform::FsPath(path);
#ifdef _WIN32
  return _wfopen(native.c_str(), L"wb");
#else
  return std::fopen(native.c_str(), "wb");
#endif
}
}  // namespace

void ArchiveBuilder::WriteFile(const std::string& path) const {
  std::FILE* f = OpenForWriting(path);
  if (!f) Die("cannot create", path);
  for (const Piece& p : Pieces()) {
    if (!SeekTo(f, p.offset) || std::fwrite(p.bytes.data(), 1, p.bytes.size(), f) != p.bytes.size()) {
      std::fclose(f);
      Die("cannot write", path);
    }
  }
  // Buffered bytes may reach the disk only now, so a full disk can first show up as a failed
  // close.
  if (std::fclose(f) != 0) Die("cannot close", path);
}

}  // namespace zond::testing
