/*
 * Runs every policy against every kind of path used here: nothing, a plain file, a read-only file
 * and a folder. Each of the twelve pairs is put to both PlanWriteAt and KeepsWhatIsAt, so the two
 * cannot drift apart unnoticed.
 */
#include "cli/existing_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/failure.h"
#include "platform/testing/test_folder.h"

namespace zond::cli {
namespace {

using zond::testing::TestFolder;

// What each policy does with each thing at the path: the word of the dry run, or its failure
// ("!"), and whether a run skips the entry.
TEST(ExistingFiles, PlanForEachPolicyAndWhatIsThere) {
  TestFolder folder;
  // This path is only named, never created.
  const std::string nothing = folder / "nothing";
  const std::string file = folder.Write("file", "x");
  const std::string locked = folder.Write("locked", "x");
  // Leaving the owner nothing but the read right is what makes the file read-only.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
  std::filesystem::create_directory(folder / "folder");
  const std::string dir = folder / "folder";
  const struct {
    ExistingFiles existing;
    std::string path;
    const char* plan;
    bool kept;
  } cases[] = {
      {ExistingFiles::kReplaced, nothing, "new", false},
      {ExistingFiles::kReplaced, file, "replace", false},
      {ExistingFiles::kReplaced, locked, "!", false},
      {ExistingFiles::kReplaced, dir, "!", false},
      {ExistingFiles::kReplacedReadOnlyToo, nothing, "new", false},
      {ExistingFiles::kReplacedReadOnlyToo, file, "replace", false},
      {ExistingFiles::kReplacedReadOnlyToo, locked, "replace", false},
      {ExistingFiles::kReplacedReadOnlyToo, dir, "!", false},
      {ExistingFiles::kKept, nothing, "new", false},
      {ExistingFiles::kKept, file, "skip", true},
      {ExistingFiles::kKept, locked, "skip", true},
      {ExistingFiles::kKept, dir, "!", false},
  };
  // The cases share the same four paths, so planning must leave them as they were for the cases
  // that follow.
  for (const auto& c : cases) {
    const std::string label = std::to_string(static_cast<int>(c.existing)) + " " + c.path;
    std::string plan;
    try {
      plan = PlannedWriteWord(PlanWriteAt(c.existing, c.path));
    } catch (const Failure& failure) {
      plan = "!";
      // rfind from position 0 can match only at the start, so this tests the prefix of the
      // message.
      EXPECT_EQ(std::string(failure.what()).rfind("Cannot create file \"", 0), 0u) << label;
    }
    EXPECT_EQ(plan, c.plan) << label;
    // Expected true exactly where the plan is "skip"; a folder under kKept fails and so is not
    // kept.
    EXPECT_EQ(KeepsWhatIsAt(c.existing, c.path), c.kept) << label;
  }
}

}  // namespace
}  // namespace zond::cli
