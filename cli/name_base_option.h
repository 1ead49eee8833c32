// The --names option shared by list, unpack and verify, and the loading of the name base it
// names: a missing --names file is a failure, a missing default one only a warning (every
// entry name is then unknown). `--names -` reads the name base from standard input (a file
// named "-" is given as ./-).
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "cli/zond_console.h"
#include "namebase/name_base.h"
#include "platform/text.h"

namespace zond::cli {

inline constexpr char kNamesFromInput[] = "-";

void AddNamesOption(CLI::App& command, std::string& names_path);

// Without --names the default name base (default_name_base.h). Fails with "Cannot open file
// "%s". %s" for a --names or ZOND_NAMES file that cannot be read.
NameBase LoadNames(const std::string& names_path, const ZondConsole& console);

// --name-encoding ENC (list and unpack): the encoding the name base's lines are written in,
// checked as the arguments are read (a usage error).
void AddNameEncodingOption(CLI::App& command, std::string& encoding);

// Why ENC cannot be a name base's encoding, or "": the system has no such encoding ("Unknown
// name encoding "%s""), or it does not decode ASCII (CR and LF among it) to itself, as UTF-16 or
// EBCDIC do not.
std::string NameEncodingProblem(const std::string& encoding);

// A resolved name as the text of its path and its output line: decoded from --name-encoding
// to UTF-8 when one is given, else as the system takes names (platform::NameAsPathText). The
// hash is always over the name base's own bytes.
class NameText {
 public:
  // Empty: no --name-encoding. Fails with "Unknown name encoding "%s"".
  explicit NameText(const std::string& encoding);
  std::string operator()(const std::string& name) const;

 private:
  std::unique_ptr<platform::TextDecoder> decoder_;
};

}  // namespace zond::cli
