// zond: the command-line front end; everything but the process's own streams, terminal and
// interrupts lives in zond_cli.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/progress_bar.h"
#include "cli/standard_output.h"
#include "cli/typed_input.h"
#include "cli/zond_cli.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/standard_streams.h"
#include "platform/text.h"

namespace {

// zond.exe double-clicked: no command, and a console of its own that closes as soon as zond
// ends. The usage, how to run it, and time to read them.
int ShowUsageUntilAKey(const std::string& program, const zond::cli::ZondConsole& console) {
  zond::cli::RunZond({program}, console);  // the usage: the commands, a line each
  const std::string name = program.substr(program.find_last_of("\\/") + 1);
  console.out << "\nzond is a command-line program. Run it in a console (Command Prompt or PowerShell)\n"
                 "with its full path, or add its folder to PATH; for example:\n\n    \""
              << zond::platform::ExecutableFolder() << name
              << "\" list ARCHIVE\n\nREADME.txt beside it says more.\n\nPress any key to close this window.\n"
              << std::flush;
  zond::platform::WaitForKeyPress();
  return zond::cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a closed standard stream would give its number to a file.
  zond::platform::OpenClosedStandardStreams();
  // Before any thread, where it is cheap: the open files that a parallel run keeps.
  zond::platform::ReserveOpenFiles();
  // Then, before any thread: an interrupt removes the temporary files and ends the run.
  const bool terminal = zond::platform::IsTerminal(stderr);
  zond::platform::EndOnInterrupt([](const std::string& signal) {
    // A progress bar may hold the line.
    return std::string(zond::cli::ProgressBar::LineOpen() ? "\n" : "") + "zond: interrupted by " +
           signal + "\n";
  });
  std::ios::sync_with_stdio(false);
  zond::platform::ReadStandardInputAsBytes();
  // What is typed at a console (Windows) is read as UTF-16; any other input as its bytes.
  zond::cli::TypedInputBuffer typed;
  std::istream typed_in(&typed);
  std::istream& in = zond::platform::InputIsTyped() ? typed_in : std::cin;
  zond::cli::StandardOutputBuffer out_buffer;
  std::ostream out(&out_buffer);
  // Past std::cerr too, so that a console on Windows gets UTF-16 there as well; as unbuffered.
  zond::cli::StandardOutputBuffer err_buffer(2);
  std::ostream err(&err_buffer);
  err.setf(std::ios::unitbuf);
  zond::platform::TerminalWidth err_width(stderr);
  const zond::cli::ZondConsole console{in, out, err, terminal, {},
                                       [&out_buffer] { return out_buffer.failure(); },
                                       zond::platform::IsTerminal(stdout),
                                       [&err_width] { return err_width.Columns(); }};
  // On Windows from the UTF-16 command line: a path the code page cannot hold arrives whole.
  const std::vector<std::string> args = zond::platform::CommandLineArguments(argc, argv);
  if (args.size() == 1 && zond::platform::HasConsoleOfItsOwn()) return ShowUsageUntilAKey(args[0], console);
  return zond::cli::RunZond(args, console);
}
