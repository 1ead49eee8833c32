/*
 * Checks ScratchFile on real files inside a TestFolder: positioned writes and reads, removal at
 * the end of the object's life, and the Failure texts for a read past the end and a file that
 * cannot be created.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond::platform {
namespace {

using testing::ReadFileBytes;
using testing::TestFolder;

TEST(ScratchFile, WritesAndReadsAtAnyPositionAndGoesAway) {
  TestFolder dir;
  const std::string path = (dir / "spool.tmp");
  {
    ScratchFile file(path);
    file.WriteAt(0, "abcdef", 6);
    file.WriteAt(3, "XY", 2);         // over earlier bytes
    file.WriteAt(10, "end", 3);       // past the end: a gap
    char got[6] = {};
    // The file starts with "abcXYf" by now, so five bytes from position 1 are "bcXYf"; the f shows
    // that the second write cut nothing off.
    file.ReadAt(1, got, 5);
    EXPECT_EQ(std::string(got, 5), "bcXYf");
    file.ReadAt(10, got, 3);
    EXPECT_EQ(std::string(got, 3), "end");
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ScratchFile, ReadingPastTheEndIsAStreamReadError) {
  TestFolder dir;
  ScratchFile file((dir / "spool.tmp"));
  file.WriteAt(0, "abc", 3);
  char got[4];
  try {
    // Only two bytes follow position 1, so asking for four must throw.
    file.ReadAt(1, got, 4);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "Stream read error");
  }
}

TEST(ScratchFile, AnExistingNameOrAMissingFolderCannotBeCreated) {
  TestFolder dir;
  const std::string taken = dir.Write("taken.tmp", "keep me");
  for (const std::string& path : {taken, (dir / "missing/spool.tmp")}) {
    SCOPED_TRACE(path);
    try {
      ScratchFile file(path);
      ADD_FAILURE() << "made";
    } catch (const Failure& f) {
      // rfind from position 0 matches only at the start, which leaves the system's own reason
      // after it unchecked.
      EXPECT_EQ(std::string(f.what()).rfind("Cannot create file \"" + AbsolutePath(path) + "\". ", 0), 0u)
          << f.what();
    }
  }
  EXPECT_EQ(ReadFileBytes(taken), "keep me");
}

}  // namespace
}  // namespace zond::platform
