#include "archive/sink.h"

#include <new>
#include <stdexcept>

#include "platform/failure.h"

namespace zond {

void MemorySink::Append(const char* data, size_t n) {
  try {
    bytes_.append(data, n);
  } catch (const std::bad_alloc&) {
    throw Failure(kOutOfMemoryExpanding);
  } catch (const std::length_error&) {
    throw Failure(kOutOfMemoryExpanding);
  }
}

}  // namespace zond
