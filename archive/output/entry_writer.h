// Writes one entry's content through an entry output: a stored entry copied from the archive
// piece by piece, a compressed one inflated straight into its file. The one per-entry path of
// the window's run and of every worker of the parallel unpacker (archive/unpack/).
#pragma once

#include <cstdint>
#include <string>

#include "archive/format/archive_format.h"
#include "archive/format/byte_source.h"
#include "archive/output/entry_output.h"

namespace zond {

// What the output is told about entry `index`: CheckSafeName first (fails with "Unsafe file
// name "%s""), then the name split into its folder and file part. The one place where an
// entry's output name is made.
EntryTarget TargetOf(uint32_t index, const EntryRecord& record, const std::string& resolved_name);

// Folders, file, content, Commit, as the record's sizes say. Fails with "Cannot create file
// "%s". %s", "Stream read error" (the entry's data runs past the end of the archive; for a
// stored entry after its file is made, for a compressed one before), InflateEntry's failures
// or "Stream write error". On any failure the entry is dropped (output.Drop(message)) and the
// failure goes on to the caller.
void WriteEntry(const ByteSource& archive, const EntryRecord& record, const EntryTarget& target,
                EntryOutput& output);

// One entry of a run after its row is shown: TargetOf, then WriteEntry; an unsafe name is
// dropped too.
void UnpackEntry(const ByteSource& archive, uint32_t index, const EntryRecord& record,
                 const std::string& resolved_name, EntryOutput& output);

// WriteEntry to the file at output_path, written now (its folder is made when missing).
void WriteEntry(const ByteSource& archive, const EntryRecord& record, const std::string& output_path);

}  // namespace zond
