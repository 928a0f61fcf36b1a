#include "intake/circular_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrova {
namespace {

// The parser's consumer thread with an inline handler: handles what no receiver took, until Stop.
class TConsumerThread {
 public:
  TConsumerThread(TCircularBuffer& queue, const TCircularBuffer::THandler& handle)
      : Queue(queue), Thread([this, &handle] {
          while (Queue.WaitAndHandle(handle, Stopped)) {
          }
        }) {}
  ~TConsumerThread() { Stop(); }
  void Stop() {
    if (!Thread.joinable()) return;
    Stopped = true;
    Queue.WakeWaiters();
    Thread.join();
  }

 private:
  TCircularBuffer& Queue;
  std::atomic<bool> Stopped{false};
  std::thread Thread;
};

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

TEST(CircularBuffer, AnIdleQueueHandlesATextOnThePushingThread) {
  TCircularBuffer queue;
  std::thread::id handledOn;
  std::string handled;
  queue.SetInlineHandler([&](std::string& text) {
    handledOn = std::this_thread::get_id();
    handled = text;
  });
  queue.Push("a");
  EXPECT_EQ(handled, "a");
  EXPECT_EQ(handledOn, std::this_thread::get_id());
  EXPECT_EQ(queue.Size(), 0u);

  // Turned off, texts queue again.
  queue.SetInlineHandler(nullptr);
  queue.Push("b");
  EXPECT_EQ(handled, "a");
  EXPECT_EQ(queue.Size(), 1u);
}

TEST(CircularBuffer, TextsThatArriveWhileOneIsInHandQueueAndFollowInOrder) {
  TCircularBuffer queue;
  std::mutex seenLock;
  std::vector<std::string> seen;
  std::atomic<bool> firstStarted{false}, releaseFirst{false};
  const TCircularBuffer::THandler handle = [&](std::string& text) {
    if (text == "1") {
      firstStarted = true;
      while (!releaseFirst) std::this_thread::yield();
    }
    std::lock_guard<std::mutex> guard(seenLock);
    seen.push_back(text);
  };
  queue.SetInlineHandler(handle);
  TConsumerThread consumer(queue, handle);
  std::thread first([&] { queue.Push("1"); });  // handled inline, and held there
  while (!firstStarted) std::this_thread::yield();
  queue.Push("2");
  queue.Push("3");
  EXPECT_EQ(queue.Size(), 2u) << "a text in hand makes later ones queue";
  releaseFirst = true;
  first.join();
  for (int i = 0; i < 2000 && queue.Size() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  queue.Push("4");  // inline, or queued behind "3" if that is still in hand
  auto count = [&] {
    std::lock_guard<std::mutex> guard(seenLock);
    return seen.size();
  };
  for (int i = 0; i < 2000 && count() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  consumer.Stop();
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(CircularBuffer, InlineAndQueuedTextsNeverOverlapAndKeepEachSendersOrder) {
  TCircularBuffer queue;
  std::atomic<int> inHand{0}, overlaps{0};
  std::vector<int> last(5, -1);  // written only inside the handler, which runs one at a time
  int outOfOrder = 0;
  const TCircularBuffer::THandler handle = [&](std::string& text) {
    if (inHand.fetch_add(1) != 0) ++overlaps;
    const int v = std::stoi(text);
    if (v % 10000 <= last[v / 10000]) ++outOfOrder;
    last[v / 10000] = v % 10000;
    inHand.fetch_sub(1);
  };
  queue.SetInlineHandler(handle);
  TConsumerThread consumer(queue, handle);
  std::vector<std::thread> pushers;
  for (int t = 0; t < 4; ++t)
    pushers.emplace_back([&, t] {
      for (int i = 0; i < 5000; ++i) queue.Push(std::to_string(t * 10000 + i));
    });
  for (auto& p : pushers) p.join();
  // Texts a full queue dropped are gone; one sent after the rest is always handled.
  queue.Push("40000");
  for (int i = 0; i < 2000 && queue.Size() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  consumer.Stop();
  queue.SetInlineHandler(nullptr);
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(last[4], 0);
}

// A receiver that reads ahead adds texts and hands them over when its socket is empty: of a burst
// the newest queue's worth is handled, in order, with a tap at its end kept as press and release.
TEST(CircularBuffer, TextsReadAheadWaitForTheHandOverAndTheNewestGoInOrder) {
  TCircularBuffer queue;
  std::vector<std::string> seen;
  queue.SetInlineHandler([&](std::string& text) { seen.push_back(text); });
  for (int i = 1; i <= 23; ++i) queue.Add("held " + std::to_string(i));
  queue.Add("press");
  queue.Add("release");
  EXPECT_TRUE(seen.empty()) << "nothing is handled while the receiver reads on";
  queue.HandleQueued();
  std::vector<std::string> expected;
  for (int i = 16; i <= 23; ++i) expected.push_back("held " + std::to_string(i));
  expected.insert(expected.end(), {"press", "release"});
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(queue.Size(), 0u);
  queue.SetInlineHandler(nullptr);
}

// A pass that blocks (an output that stalls) holds only the receiver that runs it: another one
// goes on adding, the queue keeps the newest, and once the pass is through about a queue's worth
// of passes follow, the last text among them.
TEST(CircularBuffer, AStalledPassLeavesTheOtherReceiversFreeAndAboutElevenPassesFollow) {
  TCircularBuffer queue;
  std::mutex seenLock;
  std::vector<std::string> seen;
  std::atomic<bool> stalled{false}, goOn{false};
  const TCircularBuffer::THandler handle = [&](std::string& text) {
    if (text == "stall") {
      stalled = true;
      while (!goOn) std::this_thread::yield();
    }
    std::lock_guard<std::mutex> guard(seenLock);
    seen.push_back(text);
  };
  queue.SetInlineHandler(handle);
  TConsumerThread consumer(queue, handle);
  std::thread first([&] { queue.Push("stall"); });
  while (!stalled) std::this_thread::yield();
  for (int i = 1; i <= 400; ++i) queue.Push(i <= 395 ? "A held " + std::to_string(i) : "A released");
  EXPECT_FALSE(goOn) << "every push returned while the pass was stalled";
  EXPECT_EQ(queue.Size(), 10u);
  goOn = true;
  first.join();
  auto count = [&] {
    std::lock_guard<std::mutex> guard(seenLock);
    return seen.size();
  };
  for (int i = 0; i < 2000 && (queue.Size() > 0 || count() < 11); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  consumer.Stop();
  queue.SetInlineHandler(nullptr);
  std::vector<std::string> expected{"stall"};
  for (int i = 391; i <= 395; ++i) expected.push_back("A held " + std::to_string(i));
  expected.insert(expected.end(), 5, "A released");
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace kestrova
