#include "system/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

namespace kestrova {

bool RaiseInputThreadPriority() {
  sched_param param{};
  // The lowest real-time priority is enough to come before every normal thread, and leaves
  // the system's own real-time threads (audio) ahead of ours.
  param.sched_priority = sched_get_priority_min(SCHED_FIFO);
  const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  if (error == 0) return true;
  rlimit limit{};
  getrlimit(RLIMIT_RTPRIO, &limit);
  const std::string why = std::string("no real-time priority: ") + std::strerror(error) + ", RLIMIT_RTPRIO is " +
                    std::to_string(limit.rlim_cur);
  static std::once_flag told;
  std::call_once(told, [&] {
    std::cerr << "kestrova: input threads run at normal priority (" << why
              << "); a game that loads the CPU may delay input. The README says how to allow it." << std::endl;
  });
  return false;
}

}  // namespace kestrova
