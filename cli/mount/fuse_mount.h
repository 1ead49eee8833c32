// The read-only file system of `zond mount` on libfuse3 (Linux): the folders and files of an
// UnpackTree as inodes, the files' bytes through each archive's ArchiveReads, so the mount
// shows exactly the tree `zond unpack` writes. Files are 0444, folders 0555, all owned by the
// user who mounts, their times the archive file's; the mount is read-only (writes fail with
// EROFS) and statfs gives the archives' sizes. A read that fails (damaged data, an archive
// cut short under the mount) fails with EIO and is told once per entry, on standard error in
// the foreground, to the system log in the background.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "archive/access/archive_reads.h"
#include "archive/browse/unpack_tree.h"

namespace zond::cli {

// One archive of the mount, and what its files show.
struct MountedArchive {
  std::string path;
  const RecordTable* table = nullptr;
  ArchiveReads* reads = nullptr;
  uint64_t file_size = 0;
  int64_t modified = 0, accessed = 0, changed = 0;  // seconds since 1970, from the archive file
  std::vector<std::string> names;                    // each entry's resolved name, for messages
};

struct MountSettings {
  std::string mount_point;
  bool foreground = false;
  std::vector<std::string> options;  // -o options handed to the kernel (allow_other, ...)
};

// Fails, naming the mount point, unless it is an empty folder.
void CheckMountPoint(const std::string& path);
// The archive file's size and times, for the files' attributes and statfs.
void TakeFileFacts(MountedArchive& archive);

// Mounts, then serves until the file system is unmounted (fusermount3 -u, umount) or SIGINT,
// SIGTERM or SIGHUP arrives (then it unmounts itself). Without `foreground` the process goes
// to the background once the mount stands. Fails with a Failure naming the mount point when
// it cannot be mounted. REQUIRES: interrupts are not taken by another thread.
void ServeMount(const UnpackTree& tree, const std::vector<MountedArchive>& archives,
                const MountSettings& settings, std::ostream& errors);

}  // namespace zond::cli
