/*
 * Gathers output in one 64 KiB buffer; overflow, sync and destruction all empty it through Drain,
 * the one place that writes.
 */
#include "cli/standard_output.h"

#include "platform/standard_streams.h"

namespace zond::cli {

StandardOutputBuffer::StandardOutputBuffer(int descriptor) : writer_(descriptor) {
  setp(buffer_, buffer_ + kSize);
}

StandardOutputBuffer::~StandardOutputBuffer() { Drain(); }

bool StandardOutputBuffer::Drain() {
  const size_t n = static_cast<size_t>(pptr() - pbase());
  // Only the pointers move: the n bytes are still in buffer_ for the write below, and after a
  // failure they are not tried again.
  setp(buffer_, buffer_ + kSize);
  if (!failure_.empty()) return false;
  if (n > 0) failure_ = writer_.Write(buffer_, n);
  return failure_.empty();
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int StandardOutputBuffer::sync() { return Drain() ? 0 : -1; }

}  // namespace zond::cli
