#include "archive/inflate/GZipFuncs.h"

#include <zlib.h>

#include "archive/inflate/fast_inflate.h"

#include <algorithm>
#include <memory>
#include <new>

#include "archive/inflate/stage_times.h"
#include "platform/work_pauses.h"

namespace zond {
namespace {

std::unique_ptr<unsigned char[]> NewBuffer(size_t n) {
  try {
    return std::unique_ptr<unsigned char[]>(new unsigned char[n]);
  } catch (const std::bad_alloc&) {
    throw Failure(kOutOfMemory);
  }
}

[[noreturn]] void RaiseZlibFailure(int code) {
  // zlib takes its memory from the general allocator, whose failure is "Out of memory".
  if (code == Z_MEM_ERROR) throw Failure(kOutOfMemory);
  throw DecompressionError(code);
}

// The decompression stream: one zlib inflater fed from the packed stream in input blocks of
// kInputBlockSize bytes. Lives for one InflateEntry call.
class DecompressionStream {
 public:
  explicit DecompressionStream(ReadStream& source)
      : source_(source), block_(NewBuffer(kInputBlockSize)) {
    z_.next_in = block_.get();
    z_.avail_in = 0;
    const int result = inflateInit(&z_);
    if (result != Z_OK) RaiseZlibFailure(result);
  }
  ~DecompressionStream() { inflateEnd(&z_); }
  DecompressionStream(const DecompressionStream&) = delete;
  DecompressionStream& operator=(const DecompressionStream&) = delete;

  // Fills buffer with up to n inflated bytes; fewer only when the stream or its input ends.
  size_t Read(unsigned char* buffer, size_t n) {
    z_.next_out = buffer;
    z_.avail_out = static_cast<uInt>(n);
    while (z_.avail_out > 0 && !stream_ended_) {
      if (!Step()) break;
    }
    return n - z_.avail_out;
  }

  bool stream_ended() const { return stream_ended_; }

 private:
  // One call of inflate; false when nothing more can come because the input has ended.
  bool Step() {
    if (z_.avail_in == 0 && !input_ended_) Refill();
    if (z_.avail_in == 0) return Drain();
    Inflate();
    return true;
  }

  void Refill() {
    StageTimer timer(Stage::kRead);
    const size_t got = source_.Read(block_.get(), kInputBlockSize);
    z_.next_in = block_.get();
    z_.avail_in = static_cast<uInt>(got);
    input_ended_ = got == 0;
  }

  // With all input consumed zlib may still hold decoded bytes (the rest of a match that did
  // not fit the window). This is the one call without input: Z_BUF_ERROR then only says that
  // no progress was possible, which is the end of the input, not a failure.
  bool Drain() {
    const uInt room = z_.avail_out;
    const int result = inflate(&z_, Z_NO_FLUSH);
    if (result == Z_BUF_ERROR) return false;
    Check(result);
    return z_.avail_out < room && !stream_ended_;
  }

  void Inflate() { Check(inflate(&z_, Z_NO_FLUSH)); }

  void Check(int result) {
    if (result == Z_STREAM_END) {
      stream_ended_ = true;
    } else if (result < 0 || result == Z_NEED_DICT) {
      // There is no dictionary to give; ending here keeps the inflation finite.
      if (result == Z_MEM_ERROR) RaiseZlibFailure(result);
      throw DecompressionError(result, z_.msg != nullptr ? z_.msg : "");
    }
  }

  ReadStream& source_;
  std::unique_ptr<unsigned char[]> block_;
  z_stream z_{};
  bool input_ended_ = false;
  bool stream_ended_ = false;
};

}  // namespace

const char* ZlibResultMessage(int code) {
  switch (code) {
    case Z_NEED_DICT: return "Need dictionary";
    case Z_STREAM_END: return "Stream end";
    case Z_OK: return "OK";
    case Z_ERRNO: return "File error";
    case Z_STREAM_ERROR: return "Stream error";
    case Z_DATA_ERROR: return "Data error";
    case Z_MEM_ERROR: return "Insufficient memory";
    case Z_BUF_ERROR: return "Buffer error";
    case Z_VERSION_ERROR: return "Incompatible version";
    default: return "Unknown error";
  }
}

InflateResult InflateStream(ReadStream& packed, uint64_t wanted, Sink& output, uint64_t search) {
  DecompressionStream stream(packed);
  auto chunk = NewBuffer(kChunkSize);
  InflateResult result;
  const uint64_t end = wanted + std::min(search, UINT64_MAX - wanted);
  while (!stream.stream_ended()) {
    platform::PaceWork();  // every chunk, also while discarding
    const uint64_t left = wanted > result.produced ? wanted - result.produced : 0;
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, kChunkSize));
    if (piece == 0) {
      // Past what is wanted: inflated only to find the stream's end, so the trailer is checked,
      // up to the end of the search.
      if (result.produced >= end) {
        result.ending = InflateEnding::kSearchLimit;
        return result;
      }
      const size_t room = static_cast<size_t>(std::min<uint64_t>(end - result.produced, kChunkSize));
      const size_t got = stream.Read(chunk.get(), room);
      result.produced += got;
      if (got < room) break;
      continue;
    }
    const size_t got = stream.Read(chunk.get(), piece);
    result.produced += got;
    // A short chunk is never appended: it would carry stale bytes.
    if (got < piece) break;
    output.Append(reinterpret_cast<const char*>(chunk.get()), piece);
  }
  result.ending = stream.stream_ended() ? InflateEnding::kStreamEnd : InflateEnding::kInputEnd;
  return result;
}

namespace {

class DiscardingSink : public Sink {
 public:
  void Append(const char*, size_t) override {}
  void Restart() override {}
};

}  // namespace

InflateResult CountInflatedBytes(ReadStream& packed) {
  DiscardingSink nothing;
  return InflateStream(packed, 0, nothing);
}

namespace {

// The fast inflater's try: true when its result is taken. Otherwise what it appended is
// forgotten and packed is back where it was. A read failure only declines (zlib reads again
// and fails alike); a failure of the output goes on.
bool TakenFromFastInflater(ReadStream& packed, uint32_t size, Sink& output) {
  const uint64_t start = packed.Position();
  bool appended = false;
  StageTimer inflating(Stage::kInflate);
  const bool taken = TryFastInflate(
      size,
      [&packed](unsigned char* buffer, size_t n) -> size_t {
        StageTimer timer(Stage::kRead);
        try {
          return packed.Read(buffer, n);
        } catch (const Failure&) {
          return 0;
        }
      },
      [&output](size_t want, unsigned char* scratch, size_t* room) {
        return reinterpret_cast<unsigned char*>(output.AppendBuffer(
            std::min(want, kFastLeastRoom), want, reinterpret_cast<char*>(scratch), room));
      },
      [&output, &appended](const unsigned char* data, size_t n) {
        appended = true;
        output.Append(reinterpret_cast<const char*>(data), n);
        platform::PaceWork();
      });
  if (taken) return true;
  if (appended) output.Restart();
  packed.Seek(start);
  return false;
}

}  // namespace

Inflater InflateEntry(ReadStream& packed, int32_t /*packed_size*/, uint32_t size, Sink& output,
                      bool zlib_only) {
  if (size == 0) return Inflater::kZlib;  // nothing is asked for: the packed bytes are not read
  if (kHaveFastInflater && !zlib_only && output.Restartable() &&
      TakenFromFastInflater(packed, size, output)) {
    return Inflater::kFast;
  }
  // Data that inflates short is bad data.
  StageTimer inflating(Stage::kInflate);
  const uint64_t produced = InflateStream(packed, size, output, kTrailerSearchLimit).produced;
  if (produced < size) throw InflatesShort(produced, size);
  return Inflater::kZlib;
}

DecompressionError InflatesShort(uint64_t produced, uint64_t size) {
  return DecompressionError(Z_DATA_ERROR, "it inflates to " + std::to_string(produced) +
                                              " bytes, short of its size " + std::to_string(size));
}

}  // namespace zond
