// Runs one archive through zond::RunUnpack inside a fresh test folder and reports what the
// run did: the failure's message, the boxes, and every file or folder that appeared or
// changed anywhere in the test folder, so writes outside the output folder and leftover
// temporary files show up as plainly as the expected output.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "archive/unpack/testing/recording_view.h"
#include "archive/unpack/window_unpack.h"
#include "platform/testing/test_folder.h"
#include "tests/hardening/folder_snapshot.h"

namespace zond::testing {

struct UnpackOutcome {
  std::string failure;          // the Failure's message; empty when the run returned
  RecordingView view;
  // Paths relative to the test folder ('/'-separated) of new or changed items, with content.
  std::map<std::string, std::string> written;
  std::string gone;             // items that vanished, one per line (none is ever expected)

  // The files among `written`, without the folders.
  std::map<std::string, std::string> Files() const;
};

class UnpackHarness {
 public:
  // The archive lives in <folder>/in/hostile.zond; its output folder is <folder>/in/hostile/.
  // A file <folder>/in/neighbour.txt stands beside it, outside the output folder.
  UnpackHarness();
  // Empties the folder itself: a run may leave trees deeper than TestFolder can walk.
  ~UnpackHarness();

  // Unpacks into `folder` (an existing folder elsewhere, such as a mount) instead of the
  // archive's own output folder. Its items are reported under the keys of the output folder.
  void SetOutputRoot(const std::string& folder);

  // A file that exists in the output folder before the run (relative, '/'-separated).
  void PutInOutput(const std::string& name, const std::string& bytes);
  // Writes the archive and runs it; `on_pause` acts between entries.
  UnpackOutcome Run(const std::string& archive_bytes, const NameResolver& resolve,
                    std::function<void(int)> on_pause = {});
  // Writes the archive and lets `act` unpack it some other way (the command line), recording
  // in the outcome what it reports; the files are observed as for Run.
  UnpackOutcome Observe(const std::string& archive_bytes,
                        const std::function<void(UnpackOutcome&)>& act);

  const std::string& archive_path() const { return archive_path_; }
  // The output folder, absolute, with its trailing separator.
  const std::string& output_root() const { return output_root_; }
  // The full output path of a resolved name: the root and the name with this system's separators.
  std::string OutputPath(const std::string& resolved_name) const;
  // The key under which a file of the output folder appears in UnpackOutcome::written.
  static std::string InOutput(const std::string& name) { return "in/hostile/" + name; }
  const TestFolder& folder() const { return folder_; }

 private:
  // The test folder, and the output folder under its keys when it lies elsewhere.
  FolderSnapshot Snapshot() const;

  TestFolder folder_;
  std::string archive_path_;
  std::string output_root_;
  bool root_elsewhere_ = false;
};

// A resolver over a fixed table of names; other hashes get the unknown-name form.
NameResolver ResolverOf(std::vector<std::pair<uint32_t, std::string>> names);

}  // namespace zond::testing
