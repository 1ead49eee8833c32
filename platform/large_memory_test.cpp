// Large buffers: taken from the system, given back a piece at a time with the thread's pause
// between the pieces (the window answers while a large name base goes).
#include "platform/large_memory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include "platform/work_pauses.h"

namespace zond::platform {
namespace {

// Whether the page holding `at` still belongs to the process.
bool StillHeld(const char* at) {
#if defined(_WIN32)
  MEMORY_BASIC_INFORMATION info{};
  return VirtualQuery(at, &info, sizeof info) == sizeof info && info.State == MEM_COMMIT;
#else
  const long page = 4096;
  void* start = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(at) & ~uintptr_t(page - 1));
  return msync(start, page, MS_ASYNC) == 0;  // ENOMEM once unmapped
#endif
}

TEST(LargeMemory, ALargeBufferIsGivenBackInPiecesWithThePauseBetweenThem) {
  const size_t bytes = 3 * kLargeReleasePiece + 100;
  char* buffer = static_cast<char*>(AllocateLarge(bytes));
  std::memset(buffer, 1, bytes);
  int pauses = 0;
  bool first_piece_gone = false, last_piece_held = false;
  const WorkPauses pausing([&] {
    if (++pauses > 1) return;
    first_piece_gone = !StillHeld(buffer);
    last_piece_held = StillHeld(buffer + bytes - 1);
  });
  std::this_thread::sleep_for(kWorkBetweenPauses * 2);  // the first piece's pause is due
  FreeLarge(buffer, bytes);
  EXPECT_GE(pauses, 1);
  EXPECT_TRUE(first_piece_gone);
  EXPECT_TRUE(last_piece_held) << "the pause came after the whole buffer was given back";
}

TEST(LargeMemory, AVectorOfLargeAndSmallSizesHoldsWhatItWasGiven) {
  for (const size_t size : {size_t{0}, size_t{10}, kLargeAllocation / 2, kLargeAllocation, 3 * kLargeAllocation + 7}) {
    LargeBytes bytes(size, 'x');
    bytes.push_back('y');
    LargeBytes copy = bytes;
    ASSERT_EQ(copy.size(), size + 1);
    EXPECT_EQ(copy.back(), 'y');
    if (size > 0) EXPECT_EQ(copy[size - 1], 'x');
  }
}

}  // namespace
}  // namespace zond::platform
