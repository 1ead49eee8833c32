// zond: the command-line front end; everything but the terminal check lives in zond_cli.
#include <cstdio>
#include <iostream>

#include "cli/terminal.h"
#include "cli/zond_cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  zond::cli::ReadStandardInputAsBytes();
  const zond::cli::ZondConsole console{std::cin, std::cout, std::cerr,
                                       zond::cli::IsTerminal(stderr), {}, {},
                                       zond::cli::IsTerminal(stdout)};
  const int status = zond::cli::RunZond(argc, argv, console);
  std::cout.flush();
  return status;
}
