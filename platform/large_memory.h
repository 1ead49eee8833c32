// Memory for buffers of hundreds of megabytes (a name base's text, its line table, its index):
// taken from the system directly and given back in pieces with PaceWork() between them. The
// system holds its memory lock while it takes pages back, so a buffer given back in one go
// holds up every other allocation of the process for as long (a 6M-line name base: 60 ms and
// more); in pieces the window's thread answers between them, and another thread waits for one
// piece at most. Smaller requests go to operator new. large_memory_posix.cpp and
// large_memory_win32.cpp.
#pragma once

#include <cstddef>
#include <vector>

namespace zond::platform {

// At least this much comes from the system directly; less comes from operator new.
inline constexpr size_t kLargeAllocation = size_t{1} << 20;
// What is given back between two PaceWork() calls.
inline constexpr size_t kLargeReleasePiece = size_t{4} << 20;

// Fails with std::bad_alloc.
void* AllocateLarge(size_t bytes);
// REQUIRES: `memory` came from AllocateLarge(bytes), or is null.
void FreeLarge(void* memory, size_t bytes) noexcept;

// A standard allocator over the two, for std::vector.
template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
  void deallocate(T* memory, size_t n) noexcept { FreeLarge(memory, n * sizeof(T)); }
  template <typename U>
  bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;
using LargeBytes = LargeVector<char>;

}  // namespace zond::platform
