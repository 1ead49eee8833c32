// The version text, built twice: as zond has it, and with the fast inflater's hook set (this
// test program compiles version_text.cpp itself with ZOND_FAST_INFLATER="fast 9.9").
#include "cli/version_text.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace zond::cli {
namespace {

TEST(VersionText, ZondThenZlibThenTheFastInflaterWhenTheBuildNamesOne) {
  std::string expected = "zond " ZOND_VERSION "\nzlib " + std::string(zlibVersion());
  if (std::string(zlibVersion()) != ZLIB_VERSION) expected += " (built with " ZLIB_VERSION ")";
  EXPECT_EQ(VersionText(), expected + "\nfast 9.9");
}

}  // namespace
}  // namespace zond::cli
