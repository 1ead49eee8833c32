#include "tests/hardening/outcome_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "tests/hardening/process_probe.h"

namespace zond::testing {
namespace {

// Short contents as they are, long ones by size and checksum, so a failure prints readably.
std::string Summary(const std::string& content) {
  if (content.size() <= 80) return content;
  uint32_t hash = 2166136261u;
  for (unsigned char c : content) hash = (hash ^ c) * 16777619u;
  std::string summary = std::to_string(content.size());
  summary += " bytes, checksum ";
  summary += std::to_string(hash);
  return "<" + summary + ">";
}

std::map<std::string, std::string> Summaries(const std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> summaries;
  for (const auto& [path, content] : files) summaries[path] = Summary(content);
  return summaries;
}

}  // namespace

void ExpectWroteExactly(const UnpackHarness& harness, const UnpackOutcome& outcome,
                        const Files& files) {
  std::map<std::string, std::string> expected;
  for (const auto& [name, content] : files) expected[UnpackHarness::InOutput(name)] = content;
  const std::string root = UnpackHarness::InOutput("");
  for (const auto& [path, content] : outcome.written) {
    // The output folder itself may be new; everything else must lie inside it.
    EXPECT_TRUE(path + "/" == root || path.rfind(root, 0) == 0)
        << "written outside the output folder: " << path;
  }
  EXPECT_EQ(Summaries(outcome.Files()), Summaries(expected));
  EXPECT_EQ(outcome.gone, "");
  EXPECT_TRUE(FileIsClosed(harness.archive_path()));
}

}  // namespace zond::testing
