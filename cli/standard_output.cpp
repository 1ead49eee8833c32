#include "cli/standard_output.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/failure.h"
#include "platform/files.h"

namespace zond::cli {
namespace {

// Writes all of it to descriptor 1 (in text mode on Windows, as stdout always was); false
// with errno set when the system takes less.
bool WriteAll(const char* data, size_t n) {
  while (n > 0) {
#if defined(_WIN32)
    const int put = _write(1, data, static_cast<unsigned>(n > (1u << 30) ? 1u << 30 : n));
#else
    const ssize_t put = write(1, data, n);
    if (put < 0 && errno == EINTR) continue;
#endif
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return false;
    }
    data += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// errno's text: on Windows the C runtime's (SystemErrorText there reads Windows' codes).
std::string ErrnoText(int code) {
#if defined(_WIN32)
  return CleanSystemText(std::strerror(code));
#else
  return platform::SystemErrorText(code);
#endif
}

}  // namespace

StandardOutputBuffer::StandardOutputBuffer() { setp(buffer_, buffer_ + kSize); }

StandardOutputBuffer::~StandardOutputBuffer() { Drain(); }

bool StandardOutputBuffer::Drain() {
  const size_t n = static_cast<size_t>(pptr() - pbase());
  setp(buffer_, buffer_ + kSize);
  if (!failure_.empty()) return false;
  if (n > 0 && !WriteAll(buffer_, n)) failure_ = ErrnoText(errno);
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
