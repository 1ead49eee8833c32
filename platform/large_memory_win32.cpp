// Large buffers on Windows: committed address space of their own (VirtualAlloc), decommitted a
// piece at a time and then released.
#include <windows.h>

#include <algorithm>
#include <new>

#include "platform/large_memory.h"
#include "platform/work_pauses.h"

namespace zond::platform {

void* AllocateLarge(size_t bytes) {
  if (bytes < kLargeAllocation) return ::operator new(bytes);
  void* memory = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void FreeLarge(void* memory, size_t bytes) noexcept {
  if (memory == nullptr) return;
  if (bytes < kLargeAllocation) return ::operator delete(memory);
  char* const start = static_cast<char*>(memory);
  for (size_t at = 0; at < bytes; at += kLargeReleasePiece) {
    VirtualFree(start + at, std::min(kLargeReleasePiece, bytes - at), MEM_DECOMMIT);
    PaceWork();
  }
  // Only address space is left: releasing it takes no pages back.
  VirtualFree(memory, 0, MEM_RELEASE);
}

}  // namespace zond::platform
