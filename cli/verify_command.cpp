// zond verify ARCHIVE [--names FILE]: every finding of the verifier as "zond: NAME: TEXT",
// then one summary line; exit status 1 when anything was found.
#include <memory>

#include "archive/format/byte_source.h"
#include "archive/unpack/window_unpack.h"
#include "archive/verify/archive_verify.h"
#include "cli/command.h"
#include "cli/name_base_option.h"
#include "platform/failure.h"

namespace zond::cli {
namespace {

struct VerifyOptions {
  std::string archive;
  std::string names;
};

int Verify(const VerifyOptions& options, const ZondConsole& console) {
  const FileSource source(options.archive);
  const NameBase names = LoadNames(options.names, console);
  const VerifyReport report =
      VerifyArchive(source, [&names](uint32_t hash) { return names.ResolveEntryName(hash); });
  if (!report.header_accepted) throw Failure(kInvalidArchiveText, options.archive, "");
  for (const VerifyFinding& f : report.findings)
    ReportError(console, f.name.empty() ? f.text : f.name + ": " + f.text);
  console.out << options.archive << ": " << Counted(report.count, "entry", "entries") << ", "
              << (report.big_endian ? "big" : "little") << "-endian, "
              << Counted(report.findings.size(), "problem", "problems") << '\n';
  return report.findings.empty() ? kExitSuccess : kExitFailure;
}

}  // namespace

CommandRunner SetupVerifyCommand(CLI::App& command) {
  auto options = std::make_shared<VerifyOptions>();
  command.add_option("archive", options->archive, "The archive")->required();
  AddNamesOption(command, options->names);
  return [options](const ZondConsole& console) { return Verify(*options, console); };
}

}  // namespace zond::cli
