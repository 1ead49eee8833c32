// Before `zond unpack` writes anything (the dry run asks the same): the entries it will write
// must fit in the free space of the output's file system, so that an archive whose records
// claim more than the disk holds (a bomb of terabytes over a stream of megabytes) is refused
// at once, with nothing written, instead of filling the disk. --no-space-check skips it.
//
// The claim is the sum of the sizes the records give. Only when that does not fit is it
// looked at closer: an output path that several entries take counts once (the last one's
// size), an existing file there frees what it takes on the disk when it is replaced, a kept
// one (--skip-existing) is no entry written; never less than the largest entry written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/format/record_table.h"
#include "cli/existing_files.h"
#include "cli/table_order_run.h"

namespace zond::cli {

// The bytes the entries of `jobs` need under `root` (the output folder, with its separator),
// by the rule above once `free_bytes` cannot hold their plain sum.
uint64_t SpaceNeeded(const RecordTable& table, const std::vector<UnpackJob>& jobs,
                     const std::string& root, ExistingFiles existing, uint64_t free_bytes);

// Fails with "Not enough free space in "ROOT": ..." when the file system of `root` (or of the
// folder it will be made in) has less free space than SpaceNeeded; passes when the system
// does not say how much it has.
void CheckFreeSpace(const RecordTable& table, const std::vector<UnpackJob>& jobs,
                    const std::string& root, ExistingFiles existing);

}  // namespace zond::cli
