#include "cli/zond_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <zlib.h>

#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "archive/inflate/fast_inflate.h"
#include "archive/testing/archive_builder.h"
#include "cli/testing/zond_runner.h"
#include "namebase/hash_name.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond::cli {
namespace {

using testing::ZondResult;
using testing::ZondRunner;
using zond::testing::TestFolder;

struct StatusCase {
  std::vector<std::string> args;  // "@" stands for the test folder
  int status;
  std::string err;                // exact standard error; a leading "zond: @" too
};

std::vector<std::string> InFolder(std::vector<std::string> args, const std::string& folder) {
  for (std::string& a : args) {
    if (a.rfind("@", 0) == 0) a = folder + a.substr(1);
    if (a.rfind("zond: @", 0) == 0) a = "zond: " + folder + a.substr(7);
  }
  return args;
}

TEST(RunZond, ExitStatusAndMessages) {
  TestFolder folder;
  zond::testing::WriteFileBytes(folder / "bad.zond", zond::testing::ArchiveBuilder().SetWords(1, 2).Bytes());
  zond::testing::WriteFileBytes(folder / "ok.zond", zond::testing::ArchiveBuilder().AddStored(1, "a").Bytes());
  zond::testing::WriteFileBytes(folder / "names.list", "a.txt\n");
  const std::string missing = platform::AbsolutePath(folder / "missing.zond");
  const std::string no_names = platform::AbsolutePath(folder / "none.list");
  const StatusCase cases[] = {
      {{}, 2, ""},  // the usage on standard output
      {{"frobnicate", "x"}, 2, "zond: Unknown command \"frobnicate\"\n"},
      {{"lsit", "x"}, 2, "zond: Unknown command \"lsit\"\nDid you mean \"list\"?\n"},
      {{"hacs"}, 2, "zond: Unknown command \"hacs\"\nDid you mean \"hash\" or \"pack\"?\n"},
      {{"list"}, 2, "zond: missing ARCHIVE (see zond list --help)\n"},
      {{"names"}, 2, ""},  // the usage of names on standard output
      {{"names", "check", "x.list"}, 2, "zond: missing ARCHIVE (see zond names check --help)\n"},
      {{"names", "merge"}, 2, "zond: missing LIST (see zond names merge --help)\n"},
      {{"pack"}, 2, "zond: missing DIR (see zond pack --help)\n"},
      {{"help", "frob"}, 2, "zond: Unknown command \"frob\"\n"},
      {{"help", "list"}, 0, ""},
      {{"verify", "@ok.zond", "--names", "a", "--names", "b"}, 2, "zond: --names is given more than once\n"},
      {{"unpack", "@ok.zond", "--include"}, 2, "zond: --include needs a value\n"},
      {{"list", "--json=x", "@ok.zond"}, 2, "zond: --json cannot take the value \"x\"\n"},
      {{"verify", "@ok.zond", "--", "b"}, 2, "zond: The following argument was not expected: b\n"},
      {{"list", ""}, 2, "zond: ARCHIVE: an empty path names no file\n"},
      {{"list", "@ok.zond", "--names", ""}, 2, "zond: --names: an empty path names no file\n"},
      {{"unpack", "@ok.zond", "-o", ""}, 2, "zond: --output: an empty path names no file\n"},
      {{"pack", "@", "-o", ""}, 2, "zond: --output: an empty path names no file\n"},
      {{"pack", "", "-o", "@x.zond"}, 2, "zond: DIR: an empty path names no file\n"},
      {{"pack", "@", "-o", "@x.zond", "--names-out", ""}, 2,
       "zond: --names-out: an empty path names no file\n"},
      {{"names", "merge", "a.list", "-o", ""}, 2, "zond: --output: an empty path names no file\n"},
      {{"list", "@ok.zond", "--name-encoding", "no-such-encoding"}, 2,
       "zond: --name-encoding: Unknown name encoding \"no-such-encoding\"\n"},
      {{"names", "check", "x.list", "a.zond", "--hits", "--unused"}, 2, "zond: --unused excludes --hits\n"},
      {{"names", "merge", "x.list"}, 2, "zond: --output is required\n"},
      {{"names", "harvest", "a.zond"}, 2, "zond: --output is required\n"},
      {{"list", "a.zond", "--json", "--summary"}, 2, "zond: --json excludes --summary\n"},
      {{"verify", "a", "b"}, 2, "zond: The following argument was not expected: b\n"},
      {{"list", "@ok.zond", "--json", "-l"}, 2, "zond: --json excludes --long\n"},
      {{"unpack", "@ok.zond", "-j", "0"}, 2, "zond: --jobs: Value 0 not in range 1 to 1024\n"},
      {{"unpack", "@ok.zond", "-j", "abc"}, 2, "zond: --jobs: abc is not a whole number\n"},
      {{"unpack", "@ok.zond", "-j", "-3"}, 2, "zond: --jobs: -3 is not a whole number\n"},
      {{"pack", "@", "-o", "@x.zond", "--level", "1.5"}, 2, "zond: --level: 1.5 is not a whole number\n"},
      {{"unpack", "@ok.zond", "--frob"}, 2, "zond: The following argument was not expected: --frob\n"},
      {{"pack", "@"}, 2, "zond: --output is required\n"},
      {{"pack", "@", "-o", "@x.zond", "--level", "10"}, 2, "zond: --level: Value 10 not in range 0 to 9\n"},
      {{"list", "@missing.zond"}, 1,
       "zond: Cannot open file \"" + missing + "\". " + platform::SystemErrorText(ENOENT) + "\n"},
      {{"list", "@bad.zond", "--names", "@names.list"}, 1, "zond: @bad.zond: Invalid ZOND archive!\n"},
      {{"unpack", "@bad.zond", "--names", "@names.list"}, 1, "zond: @bad.zond: Invalid ZOND archive!\n"},
      {{"verify", "@bad.zond", "--names", "@names.list"}, 1, "zond: @bad.zond: Invalid ZOND archive!\n"},
      {{"list", "@ok.zond", "--names", "@none.list"}, 1,
       "zond: Cannot open file \"" + no_names + "\". " + platform::SystemErrorText(ENOENT) + "\n"},
      {{"list", "@ok.zond", "--names", "@names.list"}, 0, ""},
      {{"--version"}, 0, ""},
      {{"-V"}, 0, ""},
  };
  ZondRunner zond;
  zond.default_names_path = folder / "names.list";
  for (const StatusCase& c : cases) {
    const ZondResult r = zond(InFolder(c.args, folder.path()));
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(r.status, c.status) << joined;
    EXPECT_EQ(r.err, InFolder({c.err}, folder.path()).front()) << joined;
  }
}

// Every word reaches its command as typed: words in brackets stay one word (the parser would
// split them at commas or drop them), and every word after "--" is a positional argument,
// also after the command's first one.
TEST(RunZond, WordsArriveAsTyped) {
  TestFolder folder;
  zond::testing::WriteFileBytes(folder / "ok.zond", zond::testing::ArchiveBuilder().AddStored(1, "a").Bytes());
  ZondRunner zond;
  zond.default_names_path = folder / "none.list";
  const auto hashes = [](std::vector<std::string> names) {
    std::string lines;
    for (const std::string& name : names) lines += Hex8(HashName(name)) + '\t' + name + '\n';
    return lines;
  };
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"hash", "x", "[]", "y", "[a,b]"}, hashes({"x", "[]", "y", "[a,b]"})},
      {{"hash", "\x01x", "\x01"}, hashes({"\x01x", "\x01"})},
      {{"hash", "a", "--", "-b", "--"}, hashes({"a", "-b", "--"})},
      {{"hash", "--", "-a"}, hashes({"-a"})},
      {{"list", folder / "ok.zond", "--", "#00000001"}, "__Unknown/00000001\t00000024\t1\t1\n"},
  };
  for (const auto& c : cases) {
    const ZondResult r = zond(c.args);
    EXPECT_EQ(r.status, 0) << c.args[1] << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1];
  }
  // "--" ends an option's many values as before, and a selector after it that names no entry
  // is one, not an option.
  const ZondResult missing = zond({"list", folder / "ok.zond", "--", "-l"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.ends_with("zond: -l: Not found in archive\n")) << missing.err;
}

// `zond help` prints the help and `zond help COMMAND...` that of the command; `zond` alone and
// `zond names` alone print their usage, with each command on a line, as a usage error.
TEST(RunZond, HelpWithoutOptions) {
  const ZondRunner zond;
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> same_as;
    int status;
  } cases[] = {
      {{}, {"--help"}, 2},
      {{"help"}, {"--help"}, 0},
      {{"help", "unpack"}, {"unpack", "--help"}, 0},
      {{"names"}, {"names", "--help"}, 2},
      {{"help", "names", "merge"}, {"names", "merge", "--help"}, 0},
  };
  // The description and the usage line (the order of "Excludes:" lists varies between runs).
  const auto head = [](const std::string& help) { return help.substr(0, help.find("\n\n")); };
  for (const auto& c : cases) {
    const ZondResult r = zond(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(head(r.out), head(zond(c.same_as).out)) << c.same_as.front();
    EXPECT_NE(head(r.out).find("Usage: zond"), std::string::npos);
  }
  // The usage names every command but leaves their options to --help.
  const std::string usage = zond({}).out;
  for (const char* command : {"list", "unpack", "hash", "pack", "verify", "names"})
    EXPECT_NE(usage.find(std::string("\n  ") + command + " "), std::string::npos) << command << "\n" << usage;
  EXPECT_EQ(usage.find("--keep-going"), std::string::npos) << usage;
}

#if !defined(_WIN32)
// An archive read from a pipe cannot be read at positions: the failure names the file and
// gives the system's reason, for each command that reads one.
TEST(RunZond, AnArchiveFromAPipeFailsWithTheFileAndTheReason) {
  // zond gives up on the pipe at once; the writer's late write must not end the test.
  const auto previous = signal(SIGPIPE, SIG_IGN);
  for (const char* command : {"list", "unpack", "verify"}) {
    TestFolder folder;
    const std::string fifo = folder / "pipe.zond";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes = zond::testing::ArchiveBuilder().AddStored(1, "a").Bytes();
    std::thread writer([&] {
      const int fd = open(fifo.c_str(), O_WRONLY);
      if (fd < 0) return;
      [[maybe_unused]] const ssize_t put = write(fd, bytes.data(), bytes.size());
      close(fd);
    });
    ZondRunner zond;
    zond.default_names_path = folder / "none.list";
    const ZondResult r = zond({command, fifo});
    writer.join();
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_TRUE(r.err.ends_with("zond: " + fifo + ": Stream read error (" +
                                platform::SystemErrorText(ESPIPE) + ")\n"))
        << command << ": " << r.err;
  }
  signal(SIGPIPE, previous);
}

// A name base from a pipe (--names <(...)) is read in turn: it has no positions.
TEST(RunZond, ANameBaseFromAPipeIsRead) {
  TestFolder folder;
  zond::testing::WriteFileBytes(folder / "a.zond", zond::testing::ArchiveBuilder().AddStored(HashName("a.txt"), "a").Bytes());
  const std::string fifo = folder / "names.pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t put = write(fd, "a.txt\n", 6);
    close(fd);
  });
  const ZondResult r = ZondRunner()({"list", folder / "a.zond", "--names", fifo});
  writer.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a.txt\t00000024\t1\t1\n");
}
#endif

// Windows-style "/option"s are off: a path that starts with '/' is the archive, on every system.
TEST(RunZond, PathsStartingWithSlashAreArguments) {
  const ZondResult r = ZondRunner()({"list", "/no/such.zond"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("zond: Cannot open file \"" + platform::AbsolutePath("/no/such.zond") + "\". ", 0), 0u)
      << r.err;
}

// Without --names: ZOND_NAMES, then zond/FileNames.list in the config folder ($XDG_CONFIG_HOME,
// else ~/.config; not on Windows), then the file beside the executable; --version says which.
TEST(RunZond, DefaultNameBaseLookup) {
  TestFolder folder;
  zond::testing::ArchiveBuilder builder;
  for (const char* name : {"env.txt", "config.txt", "beside.txt", "home.txt"}) builder.AddStored(HashName(name), "a");
  builder.WriteFile(folder / "ok.zond");
  zond::testing::WriteFileBytes(folder / "env.list", "env.txt\n");
  std::filesystem::create_directories(folder / "xdg/zond");
  zond::testing::WriteFileBytes(folder / "xdg/zond/FileNames.list", "config.txt\n");
  std::filesystem::create_directories(folder / "home/.config/zond");
  zond::testing::WriteFileBytes(folder / "home/.config/zond/FileNames.list", "home.txt\n");
  zond::testing::WriteFileBytes(folder / "beside.list", "beside.txt\n");
  const std::string beside = folder / "beside.list", missing = folder / "missing.list";
  const std::string xdg = folder / "xdg", home = folder / "home";
#if defined(_WIN32)
  const bool config = false;
#else
  const bool config = true;
#endif
  const struct {
    std::map<std::string, std::string> environment;
    std::string beside;    // the file beside the executable
    std::string resolved;  // the one name resolved, "" for none
    std::string source;    // the --version line's end
  } cases[] = {
      {{{"ZOND_NAMES", folder / "env.list"}, {"XDG_CONFIG_HOME", xdg}}, beside, "env.txt", "(ZOND_NAMES)"},
      {{{"XDG_CONFIG_HOME", xdg}, {"HOME", home}}, beside, config ? "config.txt" : "beside.txt",
       config ? "(the config folder)" : "(beside the executable)"},
      {{{"HOME", home}}, beside, config ? "home.txt" : "beside.txt",
       config ? "(the config folder)" : "(beside the executable)"},
      // A relative XDG_CONFIG_HOME counts for nothing; an empty ZOND_NAMES is one not set.
      {{{"XDG_CONFIG_HOME", "xdg"}, {"HOME", home}, {"ZOND_NAMES", ""}}, beside,
       config ? "home.txt" : "beside.txt", config ? "(the config folder)" : "(beside the executable)"},
      {{{"XDG_CONFIG_HOME", folder / "nothing"}}, beside, "beside.txt", "(beside the executable)"},
      {{}, beside, "beside.txt", "(beside the executable)"},
      {{{"XDG_CONFIG_HOME", folder / "nothing"}}, missing, "", ""},
  };
  for (const auto& c : cases) {
    ZondRunner zond;
    zond.environment = c.environment;
    zond.default_names_path = c.beside;
    const ZondResult r = zond({"list", folder / "ok.zond"});
    EXPECT_EQ(r.status, 0) << c.resolved;
    size_t named = 0;
    for (const char* name : {"env.txt", "config.txt", "beside.txt", "home.txt"})
      named += r.out.find(std::string(name) + "\t") != std::string::npos;
    EXPECT_EQ(named, c.resolved.empty() ? 0u : 1u) << r.out;
    if (!c.resolved.empty()) EXPECT_NE(r.out.find(c.resolved + "\t"), std::string::npos) << r.out;
    const std::string version = zond({"--version"}).out;
    const std::string last = version.substr(version.rfind("\nname base: ") + 1);
    if (!c.source.empty()) {
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(last.ends_with(c.source + "\n")) << last;
      continue;
    }
    const std::string looked = std::string("ZOND_NAMES is not set; looked for ") +
                               (config ? platform::AbsolutePath(folder / "nothing/zond/FileNames.list") + ", " : "") +
                               platform::AbsolutePath(missing);
    EXPECT_EQ(r.err, "zond: warning: no name base (" + looked + "): every entry name is unknown\n");
    EXPECT_EQ(last, "name base: none (" + looked + ")\n");
  }
}

// ZOND_NAMES names the name base as --names does: a file it names must be there; --names
// still comes first.
TEST(RunZond, ZondNamesIsLikeNames) {
  TestFolder folder;
  zond::testing::WriteFileBytes(folder / "ok.zond", zond::testing::ArchiveBuilder().AddStored(HashName("a.txt"), "a").Bytes());
  zond::testing::WriteFileBytes(folder / "a.list", "a.txt\n");
  ZondRunner zond;
  zond.environment = {{"ZOND_NAMES", folder / "missing.list"}};
  const ZondResult missing = zond({"list", folder / "ok.zond"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "zond: ZOND_NAMES: Cannot open file \"" +
                             platform::AbsolutePath(folder / "missing.list") + "\". " +
                             platform::SystemErrorText(ENOENT) + "\n");
  const ZondResult given = zond({"list", folder / "ok.zond", "--names", folder / "a.list"});
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.out, "a.txt\t00000024\t1\t1\n");
}

TEST(RunZond, VersionAndHelp) {
  ZondRunner zond;
  for (const char* flag : {"--version", "-V"}) {
    const ZondResult version = zond({flag});
    EXPECT_EQ(version.status, 0) << flag;
    // The zlib line names the library that is loaded; a build with the fast inflater names it
    // on the next line.
    const std::string zlib_line = std::string("zond 0.0.1\nzlib ") + zlibVersion() +
                                  (std::string(zlibVersion()) == ZLIB_VERSION ? "\n" : " ");
    EXPECT_EQ(version.out.substr(0, zlib_line.size()), zlib_line) << flag;
    EXPECT_EQ(version.out.find("\nISA-L 2.") != std::string::npos, kHaveFastInflater) << flag;
  }
  const ZondResult help = zond({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"list", "unpack", "hash", "pack", "verify", "--names", "--json",
                           "--unknown", "--output", "--jobs", "--include", "--exclude",
                           "--keep-going", "--quiet", "--big-endian", "--level", "--names-out",
                           "--version", "Exit status: 0 success, 1 a failure, 2 a usage error"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  const ZondResult unpack_help = zond({"unpack", "--help"});
  EXPECT_EQ(unpack_help.status, 0);
  EXPECT_NE(unpack_help.out.find("Usage: zond unpack"), std::string::npos);
  // The folder is the name up to its first dot, not the name without its extension.
  EXPECT_NE(unpack_help.out.find("up to its first dot: my.mod.v2.zond gives my/"), std::string::npos);
}

// Each command's help ends with the exit statuses; the note on the default name base only
// where there is a --names option.
TEST(RunZond, HelpFootersFitTheCommand) {
  const struct {
    const char* command;
    bool names;
  } cases[] = {{"list", true},          {"unpack", true},         {"verify", true},
               {"hash", false},         {"pack", false},          {"names", false},
               {"names check", false},  {"names merge", false},   {"names harvest", true}};
  for (const auto& c : cases) {
    std::vector<std::string> args;
    std::istringstream words(c.command);
    for (std::string w; words >> w;) args.push_back(w);
    args.push_back("--help");
    const ZondResult help = ZondRunner()(args);
    EXPECT_EQ(help.status, 0) << c.command;
    EXPECT_EQ(help.out.find("Without --names") != std::string::npos, c.names) << c.command;
    EXPECT_EQ(help.out.find("--names ") != std::string::npos, c.names) << c.command;
    EXPECT_TRUE(help.out.ends_with("SIGTERM or SIGHUP (temporary files removed).\n"))
        << c.command << ": " << help.out;
  }
}

// `--names -`: every command that takes a name base reads it from standard input, with the
// line rules of a file (CR LF, no final break).
TEST(RunZond, NamesFromStandardInput) {
  TestFolder folder;
  zond::testing::WriteFileBytes(
      folder / "a.zond", zond::testing::ArchiveBuilder().AddStored(HashName("dir/a.txt"), "a").Bytes());
  struct Case {
    std::vector<std::string> args;
    std::string out_holds;
  };
  const Case cases[] = {
      {{"list", folder / "a.zond", "--names", "-"}, "dir/a.txt\t"},
      {{"list", "--names", "-", "--json", folder / "a.zond"}, "\"resolved\": true"},
      {{"verify", folder / "a.zond", "--names", "-"}, "1 entry"},
      {{"unpack", folder / "a.zond", "-o", folder / "out", "--names", "-", "-q"}, "Unpacked 1 entry"},
  };
  ZondRunner zond;
  zond.default_names_path = folder / "missing.list";
  zond.stdin_text = "other.txt\r\ndir/a.txt";
  for (const Case& c : cases) {
    const ZondResult r = zond(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.args[0];
    EXPECT_NE(r.out.find(c.out_holds), std::string::npos) << c.args[0] << ": " << r.out;
  }
  EXPECT_EQ(zond::testing::ReadFileBytes(folder / "out/dir/a.txt"), "a");
}

// Standard output that takes no bytes, like > /dev/full.
class FullOutput : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(RunZond, WriteErrorOnStandardOutputIsAFailure) {
  TestFolder folder;
  zond::testing::WriteFileBytes(folder / "ok.zond", zond::testing::ArchiveBuilder().AddStored(1, "a").Bytes());
  zond::testing::WriteFileBytes(folder / "names.list", "");
  const std::vector<std::vector<std::string>> commands = {
      {"zond", "list", folder / "ok.zond", "--names", folder / "names.list"},
      {"zond", "list", "-l", folder / "ok.zond", "--names", folder / "names.list"},
      {"zond", "hash", "a.txt"},
      {"zond", "verify", folder / "ok.zond", "--names", folder / "names.list"},
      {"zond", "--help"},
      {"zond", "--version"},
  };
  for (const std::vector<std::string>& args : commands) {
    FullOutput full;
    std::ostream out(&full);
    std::istringstream in;
    std::ostringstream err;
    EXPECT_EQ(RunZond(args, {in, out, err, false, "", {}, false, {}}), 1) << args[1];
    // No reason known for this stream: the text of a write error stands for it.
    EXPECT_EQ(err.str(), "zond: standard output: Stream write error\n") << args[1];
  }
}

TEST(HashCommand, ArgumentsOrStandardInput) {
  ZondRunner zond;
  const ZondResult args = zond({"hash", "a.txt", "music/theme.ogg"});
  EXPECT_EQ(args.status, 0);
  EXPECT_EQ(args.out, Hex8(HashName("a.txt")) + "\ta.txt\n" + Hex8(HashName("music/theme.ogg")) +
                          "\tmusic/theme.ogg\n");
  zond.stdin_text = "a.txt\r\nmusic/theme.ogg";  // the name base's line rules
  EXPECT_EQ(zond({"hash"}).out, args.out);
}

// --name-encoding: the hash of the name as a name base in that encoding holds it, so that a
// list in Windows-1252 or -1251 can be matched by hand; the name is printed as given.
TEST(HashCommand, NameEncodingHashesTheNameAsTheEncodingWritesIt) {
  const std::string oelfass = "textures/\xC3\x96lfass.dds";  // Ölfass in UTF-8
  const std::string moscow = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0.txt";  // Москва.txt
  const std::string oelfass_line = Hex8(HashName("textures/\xD6lfass.dds")) + "\t" + oelfass + "\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } kCases[] = {
      {{"hash", "--name-encoding", "cp1252", oelfass}, 0, oelfass_line, ""},
      {{"hash", "--name-encoding", "windows-1251", moscow}, 0,
       Hex8(HashName("\xCC\xEE\xF1\xEA\xE2\xE0.txt")) + "\t" + moscow + "\n", ""},
      {{"hash", "--name-encoding", "utf-8", oelfass}, 0, Hex8(HashName(oelfass)) + "\t" + oelfass + "\n", ""},
      {{"hash", "--name-encoding", "cp1252", "plain.txt"}, 0, Hex8(HashName("plain.txt")) + "\tplain.txt\n", ""},
      {{"hash", "--name-encoding", "cp1252", moscow, oelfass}, 1, oelfass_line,
       "zond: \"" + moscow + "\" cannot be written in cp1252\n"},
      {{"hash", "--name-encoding", "cp1252", "caf\xE9"}, 1, "", "zond: \"caf\xE9\" is not UTF-8\n"},
      // A usage error, as for list and unpack.
      {{"hash", "--name-encoding", "no-such", "a"}, 2, "", "zond: --name-encoding: Unknown name encoding \"no-such\"\n"},
  };
  for (const auto& c : kCases) {
    ZondRunner zond;
    const ZondResult r = zond(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.err, c.err) << c.args.back();
  }
  ZondRunner zond;
  zond.stdin_text = oelfass + "\r\n";
  EXPECT_EQ(zond({"hash", "--name-encoding", "cp1252"}).out, oelfass_line);
}

}  // namespace
}  // namespace zond::cli
