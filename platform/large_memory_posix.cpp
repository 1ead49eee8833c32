// Large buffers on POSIX systems: anonymous mappings, unmapped a piece at a time.
#include <sys/mman.h>

#include <algorithm>
#include <new>

#include "platform/large_memory.h"
#include "platform/work_pauses.h"

namespace zond::platform {

void* AllocateLarge(size_t bytes) {
  if (bytes < kLargeAllocation) return ::operator new(bytes);
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return memory;
}

void FreeLarge(void* memory, size_t bytes) noexcept {
  if (memory == nullptr) return;
  if (bytes < kLargeAllocation) return ::operator delete(memory);
  // Every piece but the last is a multiple of the page size, so each unmaps whole pages.
  char* const start = static_cast<char*>(memory);
  for (size_t at = 0; at < bytes; at += kLargeReleasePiece) {
    munmap(start + at, std::min(kLargeReleasePiece, bytes - at));
    PaceWork();
  }
}

}  // namespace zond::platform
