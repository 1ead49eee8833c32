/*
 * Checks HumanSize at the edges of its units, from zero to the largest 64-bit value.
 */
#include "cli/human_size.h"

#include <gtest/gtest.h>

namespace zond::cli {
namespace {

TEST(HumanSize, Table) {
  // 1048524 bytes round to 10239 tenths of a KiB; one more byte gives 10240, and the unit changes.
  const struct {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {1024 * 1024 - 52, "1023.9 KiB"},
      {1024 * 1024 - 51, "1.0 MiB"},  // would round to 1024.0 KiB
      {12u << 20, "12.0 MiB"},
      {(1ull << 32) - 1, "4.0 GiB"},
      {5ull << 40, "5.0 TiB"},
      {UINT64_MAX, "16.0 EiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(HumanSize(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace zond::cli
