// An entry's unpacked bytes without writing a file: its first bytes only (inflating no more
// than needed), or all of it handed on piece by piece, so memory never grows with the entry.
#pragma once

#include <cstddef>
#include <string>

#include "archive/format/archive_format.h"
#include "archive/format/byte_source.h"
#include "archive/inflate/sink.h"

namespace zond {

// The first min(n, size) unpacked bytes of the entry. A compressed entry is inflated only
// until n bytes are out. Fails as the unpacking of the entry would ("Stream read error" when
// its data runs past the end of the archive, "Data error", ...).
std::string ReadEntryHead(const ByteSource& archive, const EntryRecord& record, size_t n);

// Every unpacked byte of the entry, in order, to `output` (a stored entry through its
// AppendRange, in pieces of kCopyPieceSize by default; a compressed one a chunk of the
// inflation at a time). Failures as ReadEntryHead.
void ReadEntryContent(const ByteSource& archive, const EntryRecord& record, Sink& output);

}  // namespace zond
