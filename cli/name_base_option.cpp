/*
 * Adds the --names and --name-encoding options to a command and, after parsing, turns their values
 * into a loaded name base and readable name text. Parsing only stores the strings; LoadNames later
 * takes the list from standard input, a named file or the default place. NameEncodingProblem tries
 * the encoding during parsing, and NameText then decodes names with it. A list asked for
 * explicitly must load, while a default one may be missing, which leaves an empty NameBase and a
 * warning.
 */
#include "cli/name_base_option.h"

#include <iterator>

#include "cli/command.h"
#include "cli/default_name_base.h"

#include "platform/failure.h"

namespace zond::cli {
namespace {

// `--names -`: the whole of standard input is the name base.
NameBase ReadNamesFromInput(std::istream& in) {
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) throw Failure(kStreamReadError);
  return ParseNameBase(std::move(bytes));
}

}  // namespace

void AddNamesOption(CLI::App& command, std::string& names_path) {
  command.add_option("--names", names_path,
                     "Name base: one path per line; - reads standard input (default: the file "
                     "ZOND_NAMES names, else zond/FileNames.list in the config folder, else "
                     "Projects/FileNames.list beside the executable; zond --version says which)")
      ->type_name("FILE");
}

namespace {

NameBase LoadNamed(const std::string& names_path, const ZondConsole& console) {
  if (names_path == kNamesFromInput) return ReadNamesFromInput(console.in);
  return LoadNameBaseFile(names_path);
}

}  // namespace

NameBase LoadNames(const std::string& names_path, const ZondConsole& console) {
  if (!names_path.empty()) return LoadNamed(names_path, console);
  const DefaultNameBase found = FindDefaultNameBase(console);
  // The path set through ZOND_NAMES also goes through LoadNamed, so "-" there means standard input
  // too. Its failure ends the command, rethrown with the variable added to the same text and
  // reason.
  if (found.required) {
    try {
      return LoadNamed(found.path, console);
    } catch (const Failure& failure) {
      throw Failure(failure.what(), kNamesVariable, failure.reason());
    }
  }
  if (found.path.empty()) {
    ReportError(console, "warning: no name base (" + NoneFoundText(found) +
                             "): every entry name is unknown");
    return NameBase();
  }
  // "-" has no special meaning here, and a list that cannot be read costs only the names.
  try {
    return LoadNameBaseFile(found.path);
  } catch (const Failure& failure) {
    ReportError(console, std::string("warning: ") + failure.what() +
                             " (every entry name is unknown)");
    return NameBase();
  }
}

void AddNameEncodingOption(CLI::App& command, std::string& encoding) {
  command
      .add_option("--name-encoding", encoding,
                  "Encoding of the name base's lines (cp1251, koi8-r, ...; one that reads ASCII "
                  "as ASCII, so that its line breaks are the bytes CR and LF): names are written "
                  "as UTF-8; the hash stays over the file's bytes")
      ->check(CLI::Validator([](std::string& name) { return NameEncodingProblem(name); }, "ENC"));
}

std::string NameEncodingProblem(const std::string& encoding) {
  // The probe is tab, LF, CR and 0x20 to 0x7E. Stopping before 0x7F keeps c from overflowing where
  // char is signed.
  std::string ascii = "\t\n\r";
  for (char c = ' '; c < 0x7F; ++c) ascii += c;
  try {
    if (platform::TextDecoder(encoding).ToUtf8(ascii) == ascii) return {};
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "\"" + encoding + "\" does not read ASCII as ASCII: a name base's lines end in the bytes "
         "CR and LF, and its __Unknown names are ASCII";
}

NameText::NameText(const std::string& encoding) {
  // A null decoder_ is what tells operator() that no encoding was given.
  if (!encoding.empty()) decoder_ = std::make_unique<platform::TextDecoder>(encoding);
}

std::string NameText::operator()(const std::string& name) const {
  return decoder_ ? decoder_->ToUtf8(name) : platform::NameAsPathText(name);
}

}  // namespace zond::cli
