// Fuzz target: InflateEntry on arbitrary packed bytes and sizes. The first four bytes
// (little-endian) choose the size: with the top bit set they are the size as they stand (2 GiB
// to 4 GiB - 1, bounded in practice by what the data inflates to), else the size is their
// value modulo kSmallSizes, which covers one chunk, several chunks and partial chunks. The rest
// is the packed stream. zlib inflating the same bytes in one go is the reference: the output
// must be its first `size` bytes, and the call must succeed exactly when the reference yields
// that many bytes without an error within the trailer search (kTrailerSearchLimit past the
// size). InflateEntry runs twice, with the fast inflater first (where the build has one) and
// with zlib only: both must end alike, with the same message. The fast inflater alone must
// take only what the reference ends cleanly at exactly `size` bytes, and every byte it hands
// on must be the reference's. CountInflatedBytes on the same bytes (what the verifier counts)
// must fail exactly when the reference meets an error, else yield the reference's length and
// ending.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/format/byte_source.h"
#include "archive/inflate/GZipFuncs.h"
#include "archive/inflate/fast_inflate.h"
#include "archive/inflate/sink.h"
#include "fuzz/finding.h"
#include "platform/failure.h"

namespace {

using zond::fuzzing::Abort;

constexpr uint32_t kSmallSizes = 3 * zond::kChunkSize + 10001;
// Inputs that inflate past this are skipped: a bigger bomb tests nothing that this one does
// not, and inflating it twice would slow every run of the corpus.
constexpr size_t kReferenceLimit = 4u << 20;

enum class Ending { kStreamEnd, kInputEnd, kError, kLimit };

struct Reference {
  std::string bytes;
  Ending ending = Ending::kInputEnd;
};

// The reference's output chunk: where an error lies is known to this many bytes.
constexpr uint64_t kReferenceChunk = 65536;

Reference InflateWithZlib(const uint8_t* data, size_t size) {
  Reference ref;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) Abort("inflateInit failed");
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  char out[kReferenceChunk];
  for (;;) {
    if (ref.bytes.size() >= kReferenceLimit) {
      ref.ending = Ending::kLimit;
      break;
    }
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = sizeof out;
    const int result = inflate(&z, Z_NO_FLUSH);
    ref.bytes.append(out, sizeof out - z.avail_out);
    if (result == Z_STREAM_END) {
      ref.ending = Ending::kStreamEnd;
      break;
    }
    if (result == Z_NEED_DICT || (result < 0 && result != Z_BUF_ERROR)) {
      ref.ending = Ending::kError;
      break;
    }
    if (z.avail_in == 0 && z.avail_out != 0) break;  // all input taken, stream unfinished
    if (result == Z_BUF_ERROR) break;
  }
  inflateEnd(&z);
  return ref;
}

// Compares every appended byte with the reference instead of keeping the output. The fast
// inflater may hand on bytes that zlib would not (it reads past where zlib stops) before it
// declines; the caller then restarts the sink. So a stray byte is only noted, and what must
// hold is that none is left once the inflation has returned.
class CheckingSink : public zond::Sink {
 public:
  CheckingSink(const Reference& ref, uint32_t size) : ref_(ref), size_(size) {}
  void Append(const char* data, size_t n) override {
    if (n > size_ - count_) Abort("more bytes appended than the size asks for");
    const uint64_t known = ref_.bytes.size() > count_ ? ref_.bytes.size() - count_ : 0;
    const size_t checked = static_cast<size_t>(std::min<uint64_t>(n, known));
    if (checked < n || std::memcmp(data, ref_.bytes.data() + count_, checked) != 0) strays_ = true;
    count_ += n;
  }
  void Restart() override { count_ = 0, strays_ = false; }
  // Bytes that differ from zlib's inflation, or go past it, since the last restart.
  bool strays() const { return strays_; }
  uint64_t count() const { return count_; }

 private:
  const Reference& ref_;
  uint64_t size_;
  uint64_t count_ = 0;
  bool strays_ = false;
};

uint32_t ChooseSize(const uint8_t* data) {
  uint32_t raw = 0;
  for (int i = 3; i >= 0; --i) raw = (raw << 8) | data[i];
  return (raw & 0x80000000u) != 0 ? raw : raw % kSmallSizes;
}

// The outcome of InflateEntry: empty on success, else the failure's text (a known one).
std::string Inflate(const zond::MemorySource& source, size_t packed_length, uint32_t entry_size,
                    const Reference& ref, bool zlib_only, uint64_t& appended);

bool KnownMessage(const std::string& text) {
  return text == zond::ZlibResultMessage(Z_DATA_ERROR) ||
         text == zond::ZlibResultMessage(Z_NEED_DICT);
}

// The counting inflation against the reference, on its own read stream.
void CheckCount(const Reference& ref, const zond::MemorySource& source, size_t packed_length) {
  zond::ReadStream packed(source, 0, packed_length);
  try {
    const zond::InflateResult counted = zond::CountInflatedBytes(packed);
    if (ref.ending == Ending::kError) Abort("counting missed a zlib error");
    if (counted.produced != ref.bytes.size()) Abort("counting yields another length");
    const bool ended = counted.ending == zond::InflateEnding::kStreamEnd;
    if (ended != (ref.ending == Ending::kStreamEnd)) Abort("counting ends otherwise");
  } catch (const zond::Failure& failure) {
    if (ref.ending != Ending::kError) {
      Abort(std::string("counting failed where zlib does not: ") + failure.what());
    }
  }
}

std::string Inflate(const zond::MemorySource& source, size_t packed_length, uint32_t entry_size,
                    const Reference& ref, bool zlib_only, uint64_t& appended) {
  zond::ReadStream packed(source, 0, packed_length);
  CheckingSink output(ref, entry_size);
  std::string outcome;
  try {
    zond::InflateEntry(packed, static_cast<int32_t>(packed_length), entry_size, output, zlib_only);
  } catch (const zond::Failure& failure) {
    outcome = failure.what();
    if (!KnownMessage(outcome)) Abort("unexpected failure text: " + outcome);
  }
  if (output.strays()) Abort("output left that differs from zlib's inflation");
  appended = output.count();
  return outcome;
}

// The fast inflater by itself: what it takes is the reference's clean end at exactly the size.
void CheckFastInflater(const Reference& ref, const uint8_t* packed, size_t packed_length,
                       uint32_t entry_size) {
  size_t at = 0;
  uint64_t count = 0;
  bool strays = false;
  const bool taken = zond::TryFastInflate(
      entry_size,
      [&](unsigned char* buffer, size_t n) {
        const size_t part = std::min(n, packed_length - at);
        std::memcpy(buffer, packed + at, part);
        at += part;
        return part;
      },
      [&](const unsigned char* bytes, size_t n) {
        if (count + n > ref.bytes.size() || std::memcmp(bytes, ref.bytes.data() + count, n) != 0) {
          strays = true;  // harmless while the fast inflater declines: the caller drops them
        }
        count += n;
      });
  if (taken && strays) Abort("the fast inflater takes bytes that zlib does not inflate");
  if (taken && (ref.ending != Ending::kStreamEnd || ref.bytes.size() != entry_size ||
                count != entry_size)) {
    Abort("the fast inflater takes what zlib does not end cleanly at the size");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t entry_size = ChooseSize(data);
  const uint8_t* packed_bytes = data + 4;
  const size_t packed_length = size - 4;

  const Reference ref = InflateWithZlib(packed_bytes, packed_length);
  if (ref.ending == Ending::kLimit) return 0;
  const zond::MemorySource source(std::string(reinterpret_cast<const char*>(packed_bytes),
                                              packed_length));
  uint64_t appended = 0, appended_by_zlib = 0;
  const std::string outcome = Inflate(source, packed_length, entry_size, ref, false, appended);
  const std::string zlib_outcome =
      Inflate(source, packed_length, entry_size, ref, true, appended_by_zlib);
  if (outcome != zlib_outcome) Abort("the fast path ends otherwise than zlib");
  if (zond::kHaveFastInflater) CheckFastInflater(ref, packed_bytes, packed_length, entry_size);
  const bool succeeded = outcome.empty();

  CheckCount(ref, source, packed_length);
  if (succeeded && (appended != entry_size || appended_by_zlib != entry_size)) {
    Abort("success with fewer bytes than the size");
  }
  if (entry_size == 0) {
    if (!succeeded) Abort("a size of 0 failed");
    return 0;
  }
  // An error is seen only within the search past the size; near its end the reference's
  // chunk cannot tell on which side the error lies.
  const uint64_t search_end = uint64_t{entry_size} + zond::kTrailerSearchLimit;
  if (ref.ending == Ending::kError && ref.bytes.size() + kReferenceChunk > search_end &&
      ref.bytes.size() <= search_end + kReferenceChunk) {
    return 0;
  }
  const bool error_seen = ref.ending == Ending::kError && ref.bytes.size() <= search_end;
  const bool whole = ref.bytes.size() >= entry_size && !error_seen;
  if (whole != succeeded) {
    Abort(succeeded ? "success for data that inflates short or is invalid"
                                   : "failure for data that inflates to the size");
  }
  return 0;
}
