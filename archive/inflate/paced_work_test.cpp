// The pauses inside an entry: a stored copy, an inflation and the discarding after the size
// each pause several times when they last long; a short copy does not.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "archive/format/byte_source.h"
#include "archive/inflate/GZipFuncs.h"
#include "archive/inflate/sink.h"
#include "archive/testing/zlib_fixtures.h"
#include "platform/work_pauses.h"

namespace zond {
namespace {

// `size` zero bytes, made as they are read, each read taking `delay` like a slow disk: a long
// copy without the memory for it.
class ZeroSource : public ByteSource {
 public:
  explicit ZeroSource(uint64_t size, std::chrono::milliseconds delay = {}) : size_(size), delay_(delay) {}
  uint64_t Size() const override { return size_; }
  size_t ReadAt(uint64_t pos, void* buffer, size_t n) const override {
    std::this_thread::sleep_for(delay_);
    const size_t got = pos >= size_ ? 0 : static_cast<size_t>(std::min<uint64_t>(n, size_ - pos));
    std::memset(buffer, 0, got);
    return got;
  }

 private:
  uint64_t size_;
  std::chrono::milliseconds delay_;
};

class CountingSink : public Sink {
 public:
  void Append(const char*, size_t n) override { bytes += n; }
  void Restart() override { bytes = 0; }
  uint64_t bytes = 0;
};

// 64 reads of 2 ms, or inflating 256 MiB of zeros, take far more than the 10 ms between two
// pauses on any machine; so each long case pauses, and more than once.
TEST(WorkPauses, LongWorkInsideAnEntryPauses) {
  constexpr uint64_t kCopied = uint64_t{16} << 20;  // 64 pieces
  constexpr uint32_t kInflated = 256u << 20;
  const std::string zeros = testing::ZlibCompressZeros(kInflated);
  const struct {
    const char* work;
    std::function<void(CountingSink&)> run;
    uint64_t appended;
  } kCases[] = {
      {"stored copy",
       [](CountingSink& sink) { sink.AppendRange(ZeroSource(kCopied, std::chrono::milliseconds(2)), 0, kCopied); },
       kCopied},
      {"inflation", [&](CountingSink& sink) {
         const MemorySource packed_bytes(zeros);
         ReadStream packed(packed_bytes, 0, zeros.size());
         InflateEntry(packed, static_cast<int32_t>(zeros.size()), kInflated, sink);
       }, kInflated},
      // The run discards at most a bounded trailer search past the size; the verifier's count
      // discards the whole stream.
      {"discarding to the stream's end", [&](CountingSink&) {
         const MemorySource packed_bytes(zeros);
         ReadStream packed(packed_bytes, 0, zeros.size());
         EXPECT_EQ(CountInflatedBytes(packed).produced, kInflated);
       }, 0},
  };
  for (const auto& c : kCases) {
    int pauses = 0;
    CountingSink sink;
    {
      const platform::WorkPauses pausing([&pauses] { ++pauses; });
      c.run(sink);
    }
    EXPECT_EQ(sink.bytes, c.appended) << c.work;
    EXPECT_GE(pauses, 2) << c.work;
  }
}

// A short copy ends before the interval is over: no pause.
TEST(WorkPauses, ShortWorkInsideAnEntryDoesNotPause) {
  int pauses = 0;
  const platform::WorkPauses pausing([&pauses] { ++pauses; });
  CountingSink sink;
  sink.AppendRange(ZeroSource(4096), 0, 4096);
  EXPECT_EQ(sink.bytes, 4096u);
  EXPECT_EQ(pauses, 0);
}

}  // namespace
}  // namespace zond
