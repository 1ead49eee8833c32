// zond: the command-line front end; everything but the terminal check lives in zond_cli.
#include <cstdio>
#include <iostream>

#include "cli/standard_output.h"
#include "cli/terminal.h"
#include "cli/zond_cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  zond::cli::StandardOutputBuffer out_buffer;
  std::ostream out(&out_buffer);
  zond::cli::TerminalWidth err_width(stderr);
  const zond::cli::ZondConsole console{std::cin, out, std::cerr, zond::cli::IsTerminal(stderr),
                                       {}, [&out_buffer] { return out_buffer.failure(); },
                                       [&err_width] { return err_width.Columns(); }};
  return zond::cli::RunZond(argc, argv, console);
}
