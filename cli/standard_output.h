// Standard output (or error) as a stream buffer that remembers why writing failed: the commands
// print through it, and RunZond checks it at the end, so a full disk or a closed stream behind
// `> FILE` is a failure ("zond: standard output: REASON"), never a silent exit 0. After the
// first failed write the rest is dropped (and every later flush fails). A console on Windows
// is written in UTF-16 (platform/standard_streams.h).
#pragma once

#include <streambuf>
#include <string>

#include "platform/standard_streams.h"

namespace zond::cli {

class StandardOutputBuffer : public std::streambuf {
 public:
  // Descriptor 1, or 2 for standard error.
  explicit StandardOutputBuffer(int descriptor = 1);
  ~StandardOutputBuffer() override;
  StandardOutputBuffer(const StandardOutputBuffer&) = delete;
  StandardOutputBuffer& operator=(const StandardOutputBuffer&) = delete;

  // The system's reason for the first write that failed; empty while all succeeded.
  const std::string& failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Drain();

  static constexpr size_t kSize = size_t{1} << 16;
  char buffer_[kSize];
  platform::StandardStreamWriter writer_;
  std::string failure_;
};

}  // namespace zond::cli
