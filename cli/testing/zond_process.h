// Test-only (POSIX): the built `zond` run as a child process, with standard output going to a
// file of the test's choosing (/dev/full, a regular file) and standard error to a file, so
// tests can see what the real program does with its streams and with signals.
#pragma once

#if !defined(_WIN32)

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace zond::cli::testing {

// The path of the zond built beside the tests (set by the build).
inline std::string ZondExecutable() { return ZOND_EXECUTABLE; }

class ZondProcess {
 public:
  // Starts zond ARGS... with standard input from in_path, output to out_path (created or
  // truncated) and errors to err_path; an empty path leaves that descriptor closed. `through`:
  // a command that zond is started by (its first word a full path), such as setpriv with
  // another user's ids.
  ZondProcess(const std::vector<std::string>& args, const std::string& out_path,
              const std::string& err_path, const std::string& in_path = "/dev/null",
              const std::vector<std::string>& through = {})
      : err_path_(err_path) {
    std::vector<std::string> full = through;
    full.push_back(ZondExecutable());
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const struct {
      int fd;
      const std::string& path;
      int flags;
    } streams[] = {{0, in_path, O_RDONLY},
                   {1, out_path, O_WRONLY | O_CREAT | O_TRUNC},
                   {2, err_path, O_WRONLY | O_CREAT | O_TRUNC}};
    for (const auto& s : streams) {
      if (s.path.empty()) {
        posix_spawn_file_actions_addclose(&actions, s.fd);
      } else {
        posix_spawn_file_actions_addopen(&actions, s.fd, s.path.c_str(), s.flags, 0644);
      }
    }
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + full[0]);
  }
  ~ZondProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ZondProcess(const ZondProcess&) = delete;
  ZondProcess& operator=(const ZondProcess&) = delete;

  void Signal(int signal) const { kill(pid_, signal); }
  unsigned long pid() const { return static_cast<unsigned long>(pid_ > 0 ? pid_ : ended_pid_); }

  // False once the process has ended (it is then reaped; Wait gives its status).
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    Ended(status);
    return false;
  }

  // Waits for the end: the exit status, or 128 + the signal that killed it.
  int Wait() {
    if (pid_ > 0) {
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0) {
      }
      Ended(status);
    }
    return status_;
  }

  std::string Errors() const {
    std::ifstream in(err_path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  void Ended(int status) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ended_pid_ = pid_;
    pid_ = -1;
  }

  pid_t pid_ = -1;
  pid_t ended_pid_ = -1;
  int status_ = -1;
  std::string err_path_;
};

}  // namespace zond::cli::testing

#endif
