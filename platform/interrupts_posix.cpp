// Interrupts on POSIX systems: the process ends on a signal from a thread that waits for the
// signals (so it may lock and remove files, which a signal handler may not).
#include "platform/interrupts.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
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

// The thread that waits for the interrupts, and whether it was asked to step back.
struct Waiter {
  std::mutex mutex;
  std::condition_variable ended;
  bool started = false;
  bool handed_back = false;
  bool done = false;
  pthread_t thread{};
  sigset_t signals{};
};

Waiter& TheWaiter() {
  static Waiter waiter;
  return waiter;
}

}  // namespace

void EndOnInterrupt(std::function<std::string(const std::string& signal_name)> line) {
  Waiter& waiter = TheWaiter();
  sigemptyset(&waiter.signals);
  for (const Interrupt& i : kInterrupts) {
    // An interrupt ignored when we started (nohup, a background job) stays ignored.
    struct sigaction previous = {};
    sigaction(i.signal, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) sigaddset(&waiter.signals, i.signal);
  }
  pthread_sigmask(SIG_BLOCK, &waiter.signals, nullptr);  // every thread made from now on inherits it
  std::thread taker([&waiter, line = std::move(line)] {
    int signal = 0;
    while (sigwait(&waiter.signals, &signal) != 0) {
    }
    {
      std::lock_guard<std::mutex> lock(waiter.mutex);
      if (waiter.handed_back) {
        waiter.done = true;
        waiter.ended.notify_all();
        return;
      }
    }
    RemoveAllTemporaryFiles();
    const char* name = "SIGNAL";
    for (const Interrupt& i : kInterrupts) {
      if (i.signal == signal) name = i.name;
    }
    WriteAllToErrors(line(name));
    _exit(128 + signal);
  });
  std::lock_guard<std::mutex> lock(waiter.mutex);
  waiter.thread = taker.native_handle();
  waiter.started = true;
  taker.detach();
}

void StopEndingOnInterrupt() {
  Waiter& waiter = TheWaiter();
  std::unique_lock<std::mutex> lock(waiter.mutex);
  if (waiter.started && !waiter.handed_back) {
    waiter.handed_back = true;
    // One of its own signals, sent to it alone, wakes it to see that it is done.
    for (const Interrupt& i : kInterrupts) {
      if (sigismember(&waiter.signals, i.signal) == 1) {
        pthread_kill(waiter.thread, i.signal);
        waiter.ended.wait(lock, [&waiter] { return waiter.done; });
        break;
      }
    }
  }
  pthread_sigmask(SIG_UNBLOCK, &waiter.signals, nullptr);
}

}  // namespace zond::platform
