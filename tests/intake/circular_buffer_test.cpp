#include "intake/circular_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace kestrova {
namespace {

TEST(CircularBuffer, BurstKeepsTheNewestTenInOrder) {
  TCircularBuffer queue;
  EXPECT_EQ(queue.Capacity, 10);
  for (int i = 1; i <= 12; ++i) queue.Push("m" + std::to_string(i));
  std::string text;
  for (int i = 3; i <= 12; ++i) {
    ASSERT_TRUE(queue.Pop(text));
    EXPECT_EQ(text, "m" + std::to_string(i));
  }
  EXPECT_FALSE(queue.Pop(text));
}

TEST(CircularBuffer, ConcurrentPushersNeverExceedCapacity) {
  TCircularBuffer queue;
  std::atomic<bool> stop{false};
  std::atomic<size_t> maxSeen{0};
  std::thread watcher([&] {
    while (!stop) maxSeen = std::max(maxSeen.load(), queue.Size());
  });
  std::vector<std::thread> pushers;
  for (int t = 0; t < 4; ++t)
    pushers.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) queue.Push(std::to_string(t * 10000 + i));
    });
  for (auto& p : pushers) p.join();
  stop = true;
  watcher.join();
  EXPECT_LE(maxSeen.load(), 10u);
  EXPECT_EQ(queue.Size(), 10u);
  // Each thread's survivors keep their order.
  std::string text;
  std::vector<int> last(4, -1);
  while (queue.Pop(text)) {
    const int v = std::stoi(text);
    EXPECT_GT(v % 10000, last[v / 10000]);
    last[v / 10000] = v % 10000;
  }
}

TEST(CircularBuffer, PushWakesAWaiterAndStopReleasesIt) {
  TCircularBuffer queue;
  std::atomic<bool> stop{false};
  std::thread pusher([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    queue.Push("x");
  });
  std::string text;
  EXPECT_TRUE(queue.WaitAndPop(text, stop));
  pusher.join();
  EXPECT_EQ(text, "x");

  // A waiter without texts sleeps until stopped, then takes nothing (not even a late text).
  std::atomic<bool> returned{false};
  bool got = true;
  std::thread waiter([&] {
    std::string later;
    got = queue.WaitAndPop(later, stop);
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned.load()) << "an empty queue keeps its reader asleep";
  stop = true;
  queue.Push("late");
  queue.WakeWaiters();
  waiter.join();
  EXPECT_FALSE(got);
}

TEST(CircularBuffer, AStopBeforeTheWaitIsNotMissed) {
  // The stop may come between the reader's look and its sleep; many rounds give that a chance.
  for (int round = 0; round < 200; ++round) {
    TCircularBuffer queue;
    std::atomic<bool> stop{false};
    std::thread waiter([&] {
      std::string text;
      while (queue.WaitAndPop(text, stop)) {
      }
    });
    stop = true;
    queue.WakeWaiters();
    waiter.join();  // hangs (and the test times out) when the stop was missed
  }
}

}  // namespace
}  // namespace kestrova
