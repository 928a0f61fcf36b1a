/*
 * Raises one thread's priority and checks the outcome against what the operating system reports.
 * Success is an empty text, and failure is a text giving the reason. One test also looks at a
 * second thread, the other runs in a child process without real-time rights.
 */
#include "system/thread_priority.h"

#include <gtest/gtest.h>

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

TEST(ThreadPriority, RaisesTheCallingThreadOrSaysWhy) {
  std::string why;
  bool raised = false, othersUntouched = false;
  std::thread worker([&] {
    why = RaiseInputThreadPriority();
#ifdef _WIN32
    raised = GetThreadPriority(GetCurrentThread()) == THREAD_PRIORITY_HIGHEST;
#else
    int policy = 0;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    raised = policy == SCHED_FIFO && param.sched_priority == sched_get_priority_min(SCHED_FIFO);
#endif
  });
  // After the join, why and raised can be read here without a race.
  worker.join();
  if (why.empty())
    EXPECT_TRUE(raised);
  else
    EXPECT_FALSE(raised) << why;
#ifdef _WIN32
  othersUntouched = GetThreadPriority(GetCurrentThread()) == THREAD_PRIORITY_NORMAL;
  EXPECT_TRUE(why.empty()) << "any program may raise its own threads: " << why;
#else
  // Starting at -1 keeps a failed query from passing as SCHED_OTHER, which is 0 on Linux.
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
    // The group goes first, since after setuid the process may no longer change it. Changing user
    // and limit in the child leaves the test process as it was.
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    rlimit none{0, 0};
    setrlimit(RLIMIT_RTPRIO, &none);
    const std::string why = RaiseInputThreadPriority();
    int policy = -1;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    // _exit skips the exit handlers copied from the parent. The parent reads 0 as passed, 1 as a
    // wrong text or policy, 3 as rights that could not be dropped.
    _exit(why.find("RLIMIT_RTPRIO is 0") != std::string::npos && policy == SCHED_OTHER ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
}  // namespace kestrova
