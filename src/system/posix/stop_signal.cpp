/*
 * Keeps SIGINT and SIGTERM blocked, so that they stay pending until sigwait takes one.
 */
#include "system/stop_signal.h"

#include <pthread.h>
#include <signal.h>

namespace kestrova {

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void PrepareStopSignals() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // A write to a closed socket or pipe then fails with EPIPE instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
}

void WaitForStopSignal() {
  const sigset_t set = StopSignals();
  int signal = 0;
  sigwait(&set, &signal);
}

}  // namespace kestrova
