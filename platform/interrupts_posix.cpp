// Interrupts on POSIX systems: the process ends on a signal from a thread that waits for the
// signals (so it may lock and remove files, which a signal handler may not).
#include "platform/interrupts.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "platform/temporary_files.h"

namespace zond::platform {
namespace {

struct Interrupt {
  int signal;
  const char* name;
};
constexpr Interrupt kInterrupts[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

void WriteAllToErrors(const std::string& text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t put = write(2, data, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    data += put, left -= static_cast<size_t>(put);
  }
}

}  // namespace

void EndOnInterrupt(std::function<std::string(const std::string& signal_name)> line) {
  sigset_t set;
  sigemptyset(&set);
  for (const Interrupt& i : kInterrupts) {
    // An interrupt ignored when we started (nohup, a background job) stays ignored.
    struct sigaction previous = {};
    sigaction(i.signal, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) sigaddset(&set, i.signal);
  }
  pthread_sigmask(SIG_BLOCK, &set, nullptr);  // every thread made from now on inherits it
  std::thread([set, line = std::move(line)] {
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    RemoveAllTemporaryFiles();
    const char* name = "SIGNAL";
    for (const Interrupt& i : kInterrupts) {
      if (i.signal == signal) name = i.name;
    }
    WriteAllToErrors(line(name));
    _exit(128 + signal);
  }).detach();
}

}  // namespace zond::platform
