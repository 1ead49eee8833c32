// mount(2) directly, so no helper program and no shell are involved.
#include "tests/hardening/scoped_mount.h"

#if defined(__linux__)
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#endif

namespace zond::testing {

#if defined(__linux__)

ScopedMount::~ScopedMount() {
  if (folder_.empty()) return;
  // A lazy detach still succeeds while a leaked handle keeps the mount busy.
  if (umount2(folder_.c_str(), 0) != 0) umount2(folder_.c_str(), MNT_DETACH);
}

bool ScopedMount::Fail(const char* what) {
  error_ = std::string(what) + ": " + std::strerror(errno);
  return false;
}

bool ScopedMount::MountTmpfs(const std::string& folder, size_t size) {
  const std::string options = "size=" + std::to_string(size);
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return Fail("mount tmpfs");
  }
  folder_ = folder;
  return true;
}

bool ScopedMount::BindReadOnly(const std::string& folder) {
  if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return Fail("bind mount");
  }
  folder_ = folder;
  // A bind mount takes the read-only flag only through a remount.
  if (mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    return Fail("remount read-only");
  }
  return true;
}

#else

ScopedMount::~ScopedMount() = default;
bool ScopedMount::Fail(const char* what) {
  error_ = std::string(what) + ": mounts are a Linux facility";
  return false;
}
bool ScopedMount::MountTmpfs(const std::string&, size_t) { return Fail("mount tmpfs"); }
bool ScopedMount::BindReadOnly(const std::string&) { return Fail("bind mount"); }

#endif

}  // namespace zond::testing
