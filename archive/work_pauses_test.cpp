// The pauses inside long work: a stored copy, an inflation and the discarding after the size
// each pause several times when they last long; short work and a thread without pauses do not.
#include "platform/work_pauses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "archive/GZipFuncs.h"
#include "archive/byte_source.h"
#include "archive/sink.h"
#include "archive/testing/zlib_fixtures.h"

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

TEST(WorkPauses, ShortWorkAndOtherThreadsDoNotPauseAndThePauseDoesNotNest) {
  int pauses = 0, nested = 0;
  platform::WorkPauses pausing([&] {
    ++pauses;
    platform::PaceWork();  // work done by a pause does not pause again
    std::this_thread::sleep_for(platform::kWorkBetweenPauses * 2);
    platform::PaceWork();
  });
  CountingSink sink;
  sink.AppendRange(ZeroSource(4096), 0, 4096);
  EXPECT_EQ(pauses, 0);
  std::thread other([] {
    std::this_thread::sleep_for(platform::kWorkBetweenPauses * 2);
    platform::PaceWork();  // nothing installed on this thread
  });
  other.join();
  EXPECT_EQ(pauses, 0);
  pausing.PauseNow();
  EXPECT_EQ(pauses, 1);
  std::this_thread::sleep_for(platform::kWorkBetweenPauses * 2);
  platform::PaceWork();
  EXPECT_EQ(pauses, 2);
  {
    const platform::WorkPauses inner([&nested] { ++nested; });
    std::this_thread::sleep_for(platform::kWorkBetweenPauses * 2);
    platform::PaceWork();
  }
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(pauses, 2);  // the inner one was installed instead, then the outer came back
}

}  // namespace
}  // namespace zond
