/*
 * Checks that raising the input thread's priority is reported truthfully and leaves other threads
 * alone. The first test compares the returned answer with what the system says of the worker
 * thread. The second, outside Windows, gives up real-time rights in a forked child and reads what
 * the child writes to standard error. Both use RefusalTold, so the first must record its outcome
 * before the second forks.
 */
#include "system/thread_priority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kestrova {
namespace {

// Whether a refusal was told in this process already (it is told once, and a fork inherits that).
bool RefusalTold = false;

TEST(ThreadPriority, RaisesTheCallingThreadOrSaysSo) {
  bool told = false, raised = false, othersUntouched = false;
  std::thread worker([&] {
    told = RaiseInputThreadPriority();
#ifdef _WIN32
    raised = GetThreadPriority(GetCurrentThread()) == THREAD_PRIORITY_HIGHEST;
#else
    int policy = 0;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    raised = policy == SCHED_FIFO && param.sched_priority == sched_get_priority_min(SCHED_FIFO);
#endif
  });
  worker.join();
  EXPECT_EQ(told, raised);
  RefusalTold = RefusalTold || !told;
#ifdef _WIN32
  othersUntouched = GetThreadPriority(GetCurrentThread()) == THREAD_PRIORITY_NORMAL;
  EXPECT_TRUE(raised) << "any program may raise its own threads";
#else
  int policy = -1;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &policy, &param);
  othersUntouched = policy == SCHED_OTHER;
#endif
  EXPECT_TRUE(othersUntouched) << "only the calling thread is raised";
}

#ifndef _WIN32
TEST(ThreadPriority, WithoutTheRightItSaysWhyAndStaysNormal) {
  // A user without real-time rights: an unprivileged user whose limit is 0.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once setuid has given up root, setgid would be refused.
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    rlimit none{0, 0};
    setrlimit(RLIMIT_RTPRIO, &none);
    // Why is told on standard error, once.
    char told[] = "/tmp/kestrova-priority-XXXXXX";
    const int fd = mkstemp(told);
    if (fd < 0 || dup2(fd, 2) < 0) _exit(4);
    const bool raised = RaiseInputThreadPriority();
    RaiseInputThreadPriority();
    int policy = -1;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    std::string text(4096, '\0');
    // The writes moved the offset that fd shares with descriptor 2, so pread reads from 0; its -1
    // on failure becomes an empty text.
    text.resize(std::max<ssize_t>(0, pread(fd, text.data(), text.size(), 0)));
    unlink(told);
    const size_t first = text.find("RLIMIT_RTPRIO is 0");
    // find and rfind meeting at one place means the reason was told exactly once, though the call
    // was made twice.
    const bool toldOnce = RefusalTold ? first == std::string::npos
                                      : first != std::string::npos && first == text.rfind("RLIMIT_RTPRIO is 0");
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(!raised && toldOnce && policy == SCHED_OTHER ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
}  // namespace kestrova
