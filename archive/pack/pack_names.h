// Which file names `pack` may store: only those that `unpack` gives back exactly, as the same
// file at the same place, and that a name base (`--names-out`) holds as one line. A name is
// refused when unpack would refuse it (CheckSafeName: ':', device names, ...), when it holds
// '\' (a folder separator to unpack), a line break (CR or LF) or NUL, or when it starts with a
// UTF-8 byte-order mark (which a name base drops at its start); and when the Windows programs
// could not write it ('"', '*', '<', '>', '?', '|', control bytes) or would write another name
// (a part ending in a dot or a blank, which Windows drops: "dir./f.txt" becomes "dir/f.txt").
#pragma once

#include <string>
#include <vector>

#include "archive/pack/archive_writer.h"

namespace zond {

// Why the entry name cannot be packed, or "" when it can.
std::string PackNameProblem(const std::string& name);

struct RefusedName {
  std::string name;
  std::string problem;
};

// Takes the inputs whose names cannot be packed out of `inputs` (which keeps its order).
std::vector<RefusedName> TakeUnpackableNames(std::vector<PackInput>& inputs);

// The name for one line of a message: quoted, with '\', '"' and control bytes escaped
// ("a\nb" stays one line).
std::string QuotedName(const std::string& name);

}  // namespace zond
