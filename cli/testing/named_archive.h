// Test-only: an archive of named entries built in a test folder, with the name base that
// names them, run through `zond unpack`; and the files of a folder tree with their bytes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "cli/testing/zond_runner.h"
#include "namebase/hash_name.h"
#include "platform/testing/test_folder.h"

namespace zond::cli::testing {

using zond::testing::ArchiveBuilder;
using zond::testing::TestFolder;

// An archive of named entries (content "<index>:<name>", every other one compressed) and the
// name base that names them; a name listed twice gives two entries with one hash.
struct NamedArchive {
  NamedArchive(const std::vector<std::string>& entry_names, const std::string& file = "a.zond") {
    ArchiveBuilder builder;
    std::string names;
    for (size_t i = 0; i < entry_names.size(); ++i) {
      const std::string content = std::to_string(i) + ":" + entry_names[i];
      const uint32_t hash = HashName(entry_names[i]);
      if (i % 2) builder.AddCompressed(hash, zond::testing::ZlibCompress(content),
                                       static_cast<uint32_t>(content.size()));
      else builder.AddStored(hash, content);
      names += entry_names[i] + "\n";
    }
    path = folder / file;
    builder.WriteFile(path);
    zond::testing::WriteFileBytes(folder / "names.list", names);
  }
  ZondResult Unpack(std::vector<std::string> extra_args, const std::string& out = {}) const {
    std::vector<std::string> args = {"unpack", path, "--names", folder / "names.list"};
    if (!out.empty()) args.insert(args.end(), {"-o", out});
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    return ZondRunner()(args);
  }
  TestFolder folder;
  std::string path;
};

inline std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file())
      tree[e.path().lexically_relative(root).generic_string()] =
          zond::testing::ReadFileBytes(e.path().string());
  }
  return tree;
}

}  // namespace zond::cli::testing
