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
    dispatcher.ServePending(5ms);
  }
  return true;
}

TEST(HTTPParser, BurstBeforeStartKeepsLastTenEachWithOneUpdate) {
  TCircularBuffer queue;
  TMainThreadDispatcher dispatcher;
  std::vector<uint32_t> seenHolds;
  std::thread::id updateThread;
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
  std::this_thread::sleep_for(30ms);
  dispatcher.ServePending(0us);
  ASSERT_EQ(seenHolds.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(seenHolds[i], 1u << (i + 2));
  EXPECT_EQ(updateThread, std::this_thread::get_id());
}

TEST(HTTPParser, DiscardedTextStillGetsOneUpdate) {
  TCircularBuffer queue;
  TMainThreadDispatcher dispatcher;
  int updates = 0;
  THTTPParser parser(false, [&] { ++updates; }, &dispatcher, queue);
  for (const char* text : {"", "[]", "5", "{\"wiiUGamePad\":{\"hold\":32768}}"}) queue.Push(text);
  ASSERT_TRUE(ServeUntil(dispatcher, [&] { return updates >= 4; }));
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

TEST(HTTPParser, TheNextTextIsWrittenOnlyOnceTheUpdateOfTheLastOneHasRun) {
  // The parser takes the next text while the main thread runs an update; the controllers must
  // still hold the last text's state all through that update.
  TCircularBuffer queue;
  TMainThreadDispatcher dispatcher;
  THTTPParser* self = nullptr;
  std::vector<std::pair<bool, bool>> seen;  // A at the start and at the end of each update
  THTTPParser parser(true, [&] {
    auto* a = self->Controllers.GamePad->GetControl(15)->AsButton();
    const bool before = a->Pressed;
    std::this_thread::sleep_for(20ms);
    seen.emplace_back(before, a->Pressed);
  }, &dispatcher, queue);
  self = &parser;
  parser.Start();
  for (int i = 0; i < 6; ++i) queue.Push(i % 2 == 0 ? R"({"wiiUGamePad":{"hold":32768}})" : R"({"wiiUGamePad":{"hold":0}})");
  ASSERT_TRUE(ServeUntil(dispatcher, [&] { return seen.size() >= 6; }));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, i % 2 == 0) << "update " << i;
    EXPECT_EQ(seen[i].second, i % 2 == 0) << "update " << i;
  }
}

TEST(HTTPParser, AShutdownDispatcherWithdrawsTheLastUpdateAndNothingBlocks) {
  TCircularBuffer queue;
  TMainThreadDispatcher dispatcher;
  std::atomic<int> updates{0};
  const auto start = std::chrono::steady_clock::now();
  {
    THTTPParser parser(false, [&] { ++updates; }, &dispatcher, queue);
    queue.Push("{}");
    queue.Push("{}");  // the parser waits for the first update before it writes this one
    std::this_thread::sleep_for(30ms);
    dispatcher.Shutdown();
  }
  EXPECT_EQ(updates.load(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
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
  EXPECT_TRUE(dispatcher.RunOnMainThread(fn));
  EXPECT_EQ(ran, 1);
}

TEST(MainThreadDispatcher, PostReturnsAtOnceAndCallsRunOneAtATimeInOrder) {
  TMainThreadDispatcher dispatcher;
  std::vector<int> ran;
  std::atomic<int> posted{0};
  struct TCall {
    std::vector<int>* Ran;
    int Number;
  };
  std::vector<TCall> calls;
  for (int i = 0; i < 3; ++i) calls.push_back({&ran, i});
  auto run = [](void* p) {
    auto* call = static_cast<TCall*>(p);
    call->Ran->push_back(call->Number);
  };
  std::thread poster([&] {
    for (TCall& call : calls) {
      EXPECT_TRUE(dispatcher.Post(run, &call));
      ++posted;
    }
  });
  // The first Post returns before anything is served; the second waits for the first call.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (posted.load() < 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(posted.load(), 1);
  EXPECT_TRUE(ran.empty());
  ASSERT_TRUE(ServeUntil(dispatcher, [&] { return ran.size() >= 3; }));
  poster.join();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST(MainThreadDispatcher, WaitIdleWaitsForTheCallAndRunsItOnTheMainThread) {
  TMainThreadDispatcher dispatcher;
  std::atomic<int> ran{0};
  auto fn = [](void* p) { ++*static_cast<std::atomic<int>*>(p); };
  std::atomic<bool> idle{false};
  std::thread poster([&] {
    dispatcher.Post(fn, &ran);
    dispatcher.WaitIdle();
    idle = true;
  });
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(idle.load()) << "nothing has served the call yet";
  // The main thread's own WaitIdle serves what waits.
  ASSERT_TRUE(ServeUntil(dispatcher, [&] {
    dispatcher.WaitIdle();
    return ran.load() == 1;
  }));
  poster.join();
  EXPECT_TRUE(idle.load());
  EXPECT_FALSE(dispatcher.ServePending(0us)) << "the call ran once";
}

TEST(MainThreadDispatcher, ShutdownWithdrawsAPostedCallAndRefusesLaterOnes) {
  TMainThreadDispatcher dispatcher;
  std::atomic<int> ran{0};
  auto fn = [](void* p) { ++*static_cast<std::atomic<int>*>(p); };
  std::thread poster([&] {
    EXPECT_TRUE(dispatcher.Post(fn, &ran));
    // Waits for the first call, which is never served but withdrawn.
    EXPECT_FALSE(dispatcher.Post(fn, &ran));
    dispatcher.WaitIdle();
  });
  std::this_thread::sleep_for(30ms);
  dispatcher.Shutdown();
  poster.join();
  EXPECT_FALSE(dispatcher.ServePending(0us));
  EXPECT_EQ(ran.load(), 0);
}

TEST(MainThreadDispatcher, ShutdownReleasesAWaitingCaller) {
  TMainThreadDispatcher dispatcher;
  std::atomic<int> result{-1};
  std::thread caller([&] {
    auto fn = [] {};
    result = dispatcher.RunOnMainThread(fn) ? 1 : 0;
  });
  std::this_thread::sleep_for(20ms);
  dispatcher.Shutdown();
  caller.join();
  EXPECT_EQ(result.load(), 0);
  auto fn = [] {};
  std::thread later([&] { result = dispatcher.RunOnMainThread(fn) ? 1 : 0; });
  later.join();
  EXPECT_EQ(result.load(), 0);
}

// A loop that checks its own state between calls never sleeps through an interrupt that came
// while it was busy.
TEST(MainThreadDispatcher, AnInterruptBetweenCallsEndsTheNextWaitAtOnce) {
  TMainThreadDispatcher dispatcher;
  dispatcher.Interrupt();
  dispatcher.Interrupt();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(dispatcher.ServePending(std::chrono::seconds(20)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  // Answered: the next one waits again.
  EXPECT_FALSE(dispatcher.ServePending(20ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
  std::thread later([&] {
    std::this_thread::sleep_for(20ms);
    dispatcher.Interrupt();
  });
  EXPECT_FALSE(dispatcher.ServePending(std::chrono::seconds(20)));
  later.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(MainThreadDispatcher, WakeIsCalledForEachPost) {
  std::atomic<int> wakes{0};
  TMainThreadDispatcher dispatcher([&] { ++wakes; });
  std::atomic<bool> done{false};
  std::thread caller([&] {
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
