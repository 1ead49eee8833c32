// A file system mounted by a test on a folder of its own and unmounted when the object goes,
// also when the test fails. Linux only, and only where mounting is permitted (root in a
// namespace that allows it); Mount() says whether it worked so the test can skip instead.
#pragma once

#include <string>

namespace zond::testing {

class ScopedMount {
 public:
  ScopedMount() = default;
  ~ScopedMount();
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;

  // A tmpfs of `size` bytes on `folder` (which must exist). False when not permitted.
  bool MountTmpfs(const std::string& folder, size_t size);
  // The folder bound onto itself and made read-only. False when not permitted.
  bool BindReadOnly(const std::string& folder);
  // Why the last mount failed, for the skip message.
  const std::string& error() const { return error_; }

 private:
  bool Fail(const char* what);
  std::string folder_;
  std::string error_;
};

}  // namespace zond::testing
