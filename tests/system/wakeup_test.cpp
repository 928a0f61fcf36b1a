/*
 * Checks that a wake ends a sleep early, whether it comes before or during it; the 20 s sleeps are
 * bounded at 10 s to leave room for slow machines.
 */
#include "system/wakeup.h"

#include <gtest/gtest.h>

#include <thread>

namespace kestrova {
namespace {

using namespace std::chrono_literals;

TEST(Wakeup, AWakeBetweenSleepsEndsTheNextSleepAtOnceAndOnlyThatOne) {
  TWakeup wakeup;
  wakeup.Wake();
  wakeup.Wake();
  const auto start = std::chrono::steady_clock::now();
  wakeup.Sleep(20s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  // Answered: the next one sleeps its time.
  wakeup.Sleep(20ms);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
}

TEST(Wakeup, AWakeFromAnotherThreadEndsASleep) {
  TWakeup wakeup;
  const auto start = std::chrono::steady_clock::now();
  std::thread later([&] {
    std::this_thread::sleep_for(20ms);
    wakeup.Wake();
  });
  // Either thread may be first: a wake before this sleep still ends it.
  wakeup.Sleep(20s);
  later.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace
}  // namespace kestrova
