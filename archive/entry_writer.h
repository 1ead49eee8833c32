// Writes one entry's content to its output path: a stored entry copied from the archive piece
// by piece, a compressed one inflated straight into its file. Either way the file is written
// under a temporary name and renamed over the output path only when complete, so a failed
// entry leaves no partial file and an existing file as it was. Safe to call on several threads
// at once for different output paths.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "archive/archive_format.h"
#include "archive/byte_source.h"
#include "archive/sink.h"

namespace zond {

// Makes the output file of an entry at a path (an AtomicFile, or a writer thread's file).
using OpenOutputFile = std::function<std::unique_ptr<OutputFile>(const std::string& path)>;

// Copies `count` bytes of the archive from `offset` on to a new file at output_path.
// Fails with "Cannot create file "%s". %s", "Stream read error" (the archive ends first) or
// "Stream write error".
void CopyStoredEntry(const std::string& output_path, const ByteSource& archive, uint32_t offset,
                     uint32_t count);

// Stored or compressed, as the record's sizes say. Failures as CopyStoredEntry and InflateEntry;
// "Stream read error" when the entry's data runs past the end of the archive.
void WriteEntry(const ByteSource& archive, const EntryRecord& record, const std::string& output_path);
// The same, into the file that `open` makes; the failures come in the same order.
void WriteEntry(const ByteSource& archive, const EntryRecord& record,
                const std::string& output_path, const OpenOutputFile& open);

// One entry of a run after its row is shown: CheckSafeName, the folders under output_root
// (which ends in a separator), then WriteEntry. Returns the output path.
std::string UnpackEntry(const ByteSource& archive, const EntryRecord& record,
                        const std::string& resolved_name, const std::string& output_root);

}  // namespace zond
