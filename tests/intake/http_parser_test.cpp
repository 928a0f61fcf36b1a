/*
 * Runs the path of a text from the queue through the parser's thread into the controller state,
 * followed by one update handed over to the main thread. The test's own thread plays the main
 * thread, so it has to serve the dispatcher or the parser stays blocked in its hand-over. Further
 * tests cover throwing updates, shutdown at awkward moments and the dispatcher alone.
 */
#include "intake/http_parser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kestrova {
namespace {

using namespace std::chrono_literals;

// Serves hand-overs on this (the test's) thread until pred holds or 10 s pass.
template <class Pred>
bool ServeUntil(TMainThreadDispatcher& dispatcher, Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Serving has to go on during the wait: with a plain sleep here no update would run, and a
    // pred that counts updates would never hold.
    dispatcher.ServePending(5ms);
  }
  return true;
}

TEST(HTTPParser, BurstBeforeStartKeepsLastTenEachWithOneUpdate) {
  TCircularBuffer queue;
  TMainThreadDispatcher dispatcher;
  std::vector<uint32_t> seenHolds;
  std::thread::id updateThread;
  // The update needs the parser that is still being constructed, so it goes through this pointer,
  // set before Start lets any update run.
  THTTPParser* self = nullptr;
  THTTPParser parser(true, [&] {
    updateThread = std::this_thread::get_id();
    // Record which GameCube A/B bits the update saw to prove order.
    uint32_t bits = 0;
    for (int i = 0; i < 12; ++i)
      if (self->Controllers.GameCubes[0]->GetControl(i)->AsButton()->Pressed) bits |= 1u << i;
    seenHolds.push_back(bits);
  }, &dispatcher, queue);
  self = &parser;
  // Message i presses exactly the GameCube control with index i.
  for (int i = 0; i < 12; ++i) {
    const uint32_t mask = parser.Controllers.GameCubes[0]->GetControl(i)->AsButton()->Mask;
    queue.Push(R"({"gameCubeControllers":[{"hold":)" + std::to_string(mask) + "}]}");
  }
  parser.Start();
  ASSERT_TRUE(ServeUntil(dispatcher, [&] { return seenHolds.size() >= 10; }));
  // Leaves time for a surplus update to arrive, which the exact count below would then show.
  std::this_thread::sleep_for(30ms);
  dispatcher.ServePending(0us);
  ASSERT_EQ(seenHolds.size(), 10u);
  // Twelve texts went into a queue of ten, so messages 0 and 1 are gone: the first update sees bit
  // 2, the last bit 11.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(seenHolds[i], 1u << (i + 2));
  EXPECT_EQ(updateThread, std::this_thread::get_id());
}

TEST(HTTPParser, DiscardedTextStillGetsOneUpdate) {
  TCircularBuffer queue;
  TMainThreadDispatcher dispatcher;
  // A plain int is enough because the updates run on this thread, inside ServePending.
  int updates = 0;
  THTTPParser parser(false, [&] { ++updates; }, &dispatcher, queue);
  for (const char* text : {"", "[]", "5", "{\"wiiUGamePad\":{\"hold\":32768}}"}) queue.Push(text);
  ASSERT_TRUE(ServeUntil(dispatcher, [&] { return updates >= 4; }));
  // 32768 is 1 << 15, the bit of control 15, so the last text was applied despite the three
  // discarded before it.
  EXPECT_TRUE(parser.Controllers.GamePad->GetControl(15)->AsButton()->Pressed);
}

TEST(HTTPParser, UpdateErrorsAreReportedAndTheThreadGoesOn) {
  TCircularBuffer queue;
  TMainThreadDispatcher dispatcher;
  std::vector<std::string> errors;
  int updates = 0;
  THTTPParser parser(true, [&] {
    ++updates;
    throw std::runtime_error("_di_IFMXInputSimulationService is not available");
  }, &dispatcher, queue);
  parser.SetErrorSink([&](const std::string& e) { errors.push_back(e); });
  parser.Start();
  queue.Push("{}");
  queue.Push("{}");
  ASSERT_TRUE(ServeUntil(dispatcher, [&] { return updates >= 2; }));
  // Both errors have the same text, so a count of two shows that repeats reach the sink as well.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "_di_IFMXInputSimulationService is not available");
}

TEST(HTTPParser, ShutdownWhileAnUpdateIsPendingDoesNotDeadlock) {
  TCircularBuffer queue;
  TMainThreadDispatcher dispatcher;
  std::atomic<int> updates{0};
  {
    THTTPParser parser(false, [&] { ++updates; }, &dispatcher, queue);
    queue.Push("{}");
    // Give the parser time to block in the hand-over; nobody serves it until the destructor.
    std::this_thread::sleep_for(50ms);
  }  // the destructor serves the pending update while it waits
  EXPECT_EQ(updates.load(), 1);
}

TEST(HTTPParser, IdleThreadStopsPromptly) {
  TCircularBuffer queue;
  const auto start = std::chrono::steady_clock::now();
  { THTTPParser parser(false, [] {}, nullptr, queue); }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(MainThreadDispatcher, CallsFromTheMainThreadRunDirectly) {
  TMainThreadDispatcher dispatcher;
  int ran = 0;
  auto fn = [&] { ++ran; };
  // Waiting for a hand-over here would block forever, as this thread is the one that serves them.
  EXPECT_TRUE(dispatcher.RunOnMainThread(fn));
  EXPECT_EQ(ran, 1);
}

TEST(MainThreadDispatcher, ShutdownReleasesAWaitingCaller) {
  TMainThreadDispatcher dispatcher;
  std::atomic<int> result{-1};
  std::thread caller([&] {
    auto fn = [] {};
    result = dispatcher.RunOnMainThread(fn) ? 1 : 0;
  });
  // Gives the caller time to start waiting; if it comes later, the call is refused and the result
  // is still 0.
  std::this_thread::sleep_for(20ms);
  dispatcher.Shutdown();
  caller.join();
  EXPECT_EQ(result.load(), 0);
  auto fn = [] {};
  std::thread later([&] { result = dispatcher.RunOnMainThread(fn) ? 1 : 0; });
  later.join();
  EXPECT_EQ(result.load(), 0);
}

TEST(MainThreadDispatcher, WakeIsCalledForEachPost) {
  std::atomic<int> wakes{0};
  TMainThreadDispatcher dispatcher([&] { ++wakes; });
  std::atomic<bool> done{false};
  std::thread caller([&] {
    // Each call returns only once served, so the three posts cannot share a wake.
    for (int i = 0; i < 3; ++i) {
      auto fn = [] {};
      dispatcher.RunOnMainThread(fn);
    }
    done = true;
  });
  ASSERT_TRUE(ServeUntil(dispatcher, [&] { return done.load(); }));
  caller.join();
  EXPECT_EQ(wakes.load(), 3);
}

}  // namespace
}  // namespace kestrova
