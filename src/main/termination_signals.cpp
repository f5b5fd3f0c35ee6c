#include "main/termination_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/process/process.h"

namespace halvo::app {
namespace {
std::atomic<bool> ending{false};
}  // namespace

bool ending_by_signal() { return ending.load(); }

[[noreturn]] void wait_for_the_signals_end() {
  for (;;) ::pause();  // the watching thread ends the process
}

void watch_termination_signals(std::function<void(int signal)> then) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, then = std::move(then)] {
    for (;;) {
      int sig = 0;
      if (sigwait(&set, &sig) != 0) continue;
      ending.store(true);  // before the children go: a call that sees them end may not answer as if done
      process::end_all_children();  // a call that waits on a child waits no longer
      then(sig);
    }
  }).detach();
}

void end_by_signal(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);  // not reached: the signal ends the process
}

}  // namespace halvo::app
