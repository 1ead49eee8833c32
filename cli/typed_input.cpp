/*
 * Hands typed text to a stream reader one piece at a time, fetching the next when the last is used
 * up.
 */
#include "cli/typed_input.h"

#include "platform/standard_streams.h"

namespace zond::cli {

TypedInputBuffer::int_type TypedInputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  piece_ = platform::ReadTypedText();
  if (piece_.empty()) return traits_type::eof();
  // The get area points into piece_ itself, so piece_ must stay unchanged until it is read
  // through.
  setg(piece_.data(), piece_.data(), piece_.data() + piece_.size());
  return traits_type::to_int_type(*gptr());
}

}  // namespace zond::cli
