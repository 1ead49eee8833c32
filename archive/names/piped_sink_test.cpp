#include "archive/names/piped_sink.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zond {
namespace {

class Collector : public Sink {
 public:
  explicit Collector(size_t fail_after = SIZE_MAX) : fail_after_(fail_after) {}
  void Append(const char* data, size_t n) override {
    if (bytes.size() + n > fail_after_) throw std::runtime_error("receiver failed");
    bytes.append(data, n);
  }
  void Restart() override { bytes.clear(); }
  std::string bytes;

 private:
  size_t fail_after_;
};

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 + i / 7);
  return s;
}

TEST(PipedSink, HandsOnEveryByteInOrder) {
  for (size_t total : {size_t{0}, size_t{1}, PipedSink::kPieceSize, 20 * PipedSink::kPieceSize + 17}) {
    const std::string data = Pattern(total);
    Collector to;
    PipedSink piped(to);
    for (size_t at = 0; at < data.size(); at += 50000)
      piped.Append(data.data() + at, std::min<size_t>(50000, data.size() - at));
    piped.Finish();
    EXPECT_EQ(to.bytes, data) << total;
  }
}

TEST(PipedSink, TheReceiversFailureReachesFinish) {
  const std::string data = Pattern(30 * PipedSink::kPieceSize);
  Collector to(3 * PipedSink::kPieceSize);
  PipedSink piped(to);
  piped.Append(data.data(), data.size());  // does not block once the receiver has failed
  EXPECT_THROW(piped.Finish(), std::runtime_error);
}

// The inflater starts an entry again: the receiver ends up with the bytes after the restart
// only, whatever was still on its way.
TEST(PipedSink, RestartForgetsEverythingBefore) {
  const std::string before = Pattern(5 * PipedSink::kPieceSize + 11), after = Pattern(1000);
  Collector to;
  PipedSink piped(to);
  piped.Append(before.data(), before.size());
  piped.Restart();
  piped.Append(after.data(), after.size());
  piped.Finish();
  EXPECT_EQ(to.bytes, after);
}

// As after a failure of the producer: the pieces handed over reach the receiver, the piece
// being filled does not, and the thread ends.
TEST(PipedSink, DestroyedWithoutFinishEndsItsThread) {
  const std::string data = Pattern(2 * PipedSink::kPieceSize + 3);
  Collector to;
  {
    PipedSink piped(to);
    piped.Append(data.data(), data.size());
  }
  EXPECT_EQ(to.bytes, data.substr(0, 2 * PipedSink::kPieceSize));
}

}  // namespace
}  // namespace zond
