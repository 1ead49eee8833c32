// What the test process itself holds: its peak memory, and whether it still has a file open.
// Used to show that a run keeps memory bounded and releases the archive on every path.
#pragma once

#include <cstdint>
#include <string>

namespace zond::testing {

// The most memory the process has held resident so far, in bytes.
uint64_t PeakResidentBytes();

// True when no other opener is kept out of the file and (on Linux) no descriptor of this
// process refers to it: the file was closed.
bool FileIsClosed(const std::string& path);

}  // namespace zond::testing
