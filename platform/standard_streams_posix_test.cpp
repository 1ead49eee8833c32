// The standard streams on POSIX systems: the width of a pseudo-terminal as it changes, and a
// write to descriptor 1 that the system refuses.
#include "platform/standard_streams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/files.h"

namespace zond::platform {
namespace {

// A pseudo-terminal whose size the test sets; the width is read again after SIGWINCH.
TEST(TerminalWidth, ReadsTheWidthAgainAfterTheWindowChanged) {
  int master = -1, slave = -1;
  struct winsize size = {};
  size.ws_row = 24, size.ws_col = 100;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  std::FILE* stream = fdopen(slave, "w");
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(IsTerminal(stream));
  TerminalWidth width(stream);
  EXPECT_EQ(width.Columns(), 100);
  size.ws_col = 57;
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  raise(SIGWINCH);  // the kernel signals the terminal's foreground group, which is not us
  EXPECT_EQ(width.Columns(), 57);
  std::fclose(stream);
  close(master);
}

TEST(TerminalWidth, NoTerminalIsEightyColumns) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(IsTerminal(file));
  EXPECT_EQ(TerminalWidth(file).Columns(), TerminalWidth::kUnknownColumns);
  std::fclose(file);
}
// Descriptor 1 on /dev/full while the write runs: the system's reason comes back.
TEST(StandardOutput, AWriteTheSystemRefusesGivesItsReason) {
  const int full = open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  std::fflush(stdout);
  const int saved = dup(1);
  ASSERT_GE(saved, 0);
  dup2(full, 1);
  StandardStreamWriter writer(1);
  const std::string refused = writer.Write("bytes", 5);
  const std::string nothing = writer.Write("", 0);
  dup2(saved, 1);
  close(saved);
  close(full);
  EXPECT_EQ(refused, SystemErrorText(ENOSPC));
  EXPECT_EQ(nothing, "");
}

}  // namespace
}  // namespace zond::platform
