// The DulmLib hash: 32-bit FNV-1a over the bytes of a NUL-terminated string, no case folding.
#include "dulmlib/kerrahash.h"

namespace {
constexpr uint32_t kOffsetBasis = 2166136261u;
constexpr uint32_t kPrime = 16777619u;
}  // namespace

extern "C" uint32_t DULMLIB_CALL kerrahash(const char* text) {
  uint32_t hash = kOffsetBasis;
  for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text); *byte != 0; ++byte) {
    hash ^= *byte;
    hash *= kPrime;
  }
  return hash;
}
