// Where an entry goes on disk: the archive's output folder, the entry's output name split
// into folder part and file part, the check that keeps every name inside the output folder,
// and the making of the folders above a file.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

namespace zond {

// The archive's folder followed by its file name up to the first '.' that is not the name's
// first character, then a separator; a file name without such a '.' (or whose part before it
// is a lone '.') gives the whole name followed by "_unpacked". `archive_path` is made absolute
// first.
std::string OutputRoot(const std::string& archive_path);

// The root with a separator at its end (an empty root stays empty: the current folder).
std::string RootWithSeparator(const std::string& root);

// The last part of a path (after its last separator or ':'), extension included.
std::string FileNameOf(const std::string& path);

struct OutputName {
  std::string folder_part;  // up to and including the last separator; may be empty
  std::string file_part;
};
// The resolved name with every '/' and '\\' turned into this system's separator (a run of
// them into one), then split.
OutputName SplitOutputName(const std::string& resolved_name);

// Fails with "Unsafe file name "%s"" when the resolved name would leave the output folder, names
// a device or cannot be a Windows file name: it is empty, starts with '/' or '\', holds ':' or
// one of '"', '*', '<', '>', '?', '|' and the control bytes 0-31, has a ".." component (or one
// that Windows reads as "..", dots and blanks only), has an empty file part, or has a component
// that is CON, PRN, AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM1-9 or LPT1-9 (also with superscript
// digits; with or without an extension, any case). '/' and '\' both separate components here,
// so the same names are refused on every system.
void CheckSafeName(const std::string& resolved_name);

// Makes the folder and every missing folder above it, from the top down; true when the
// folder exists afterwards. An empty path, or a drive root, counts as present.
bool EnsureFolderPath(const std::string& path);

// The output folder of a run, made before its first entry so that a folder that cannot be
// made is reported as itself: EnsureFolderPath, failing with "Cannot create file "%s". %s"
// naming the output folder (absolute, no trailing separator) and the system's reason for the
// first level that could not be made.
void MakeOutputFolder(const std::string& output_root);
// MakeOutputFolder, then the folder opened (as its path names it now) for the whole run, with
// the same failure.
std::shared_ptr<const platform::OutputFolder> OpenOutputFolder(const std::string& output_root);
// The output folder as OpenOutputFolder opens it, for a look that makes nothing (the dry run):
// nullptr when it does not exist yet and the run could make it (the nearest existing folder
// above is one this user can write in). Fails with OpenOutputFolder's message.
std::shared_ptr<const platform::OutputFolder> LookAtOutputFolder(const std::string& output_root);

}  // namespace zond
