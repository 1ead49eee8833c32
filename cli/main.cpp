// zond: the command-line front end; everything but the process's own streams, terminal and
// interrupts lives in zond_cli.
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/progress_bar.h"
#include "cli/standard_output.h"
#include "cli/zond_cli.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/standard_streams.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  // Before any thread, where it is cheap: the open files that a parallel run keeps.
  zond::platform::ReserveOpenFiles();
  // First, before any thread: an interrupt removes the temporary files and ends the run.
  const bool terminal = zond::platform::IsTerminal(stderr);
  zond::platform::EndOnInterrupt([](const std::string& signal) {
    // A progress bar may hold the line.
    return std::string(zond::cli::ProgressBar::LineOpen() ? "\n" : "") + "zond: interrupted by " +
           signal + "\n";
  });
  std::ios::sync_with_stdio(false);
  zond::platform::ReadStandardInputAsBytes();
  zond::cli::StandardOutputBuffer out_buffer;
  std::ostream out(&out_buffer);
  zond::platform::TerminalWidth err_width(stderr);
  const zond::cli::ZondConsole console{std::cin, out, std::cerr, terminal, {},
                                       [&out_buffer] { return out_buffer.failure(); },
                                       zond::platform::IsTerminal(stdout),
                                       [&err_width] { return err_width.Columns(); }};
  // On Windows from the UTF-16 command line: a path the code page cannot hold arrives whole.
  return zond::cli::RunZond(zond::platform::CommandLineArguments(argc, argv), console);
}
