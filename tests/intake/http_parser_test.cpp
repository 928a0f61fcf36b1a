/*
 * Pushes JSON texts into a queue and watches, from inside the update callback, what the parser has
 * written to its controllers by then. The tests check that a text gets one update, that the newest
 * texts survive a burst, and that a throwing update does not end the processing. Results go back
 * to the test through atomic counters, which it polls with a time limit.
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

// Waits until pred holds or 10 s pass; the updates run on the parser's thread.
template <class Pred>
bool WaitUntil(Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Twelve texts meet a queue of ten, so those for controls 0 and 1 are dropped and update i sees
// only bit i + 2: the first records 1 << 2 = 4, the last 1 << 11 = 2048.
TEST(HTTPParser, BurstBeforeStartKeepsLastTenEachWithOneUpdate) {
  TCircularBuffer queue;
  std::vector<uint32_t> seenHolds;
  std::atomic<size_t> seen{0};
  std::thread::id updateThread;
  // The callback needs the parser it is passed to, so it goes through this pointer, which must be
  // set before Start lets updates run.
  THTTPParser* self = nullptr;
  THTTPParser parser(true, [&] {
    updateThread = std::this_thread::get_id();
    // Record which GameCube A/B bits the update saw to prove order.
    uint32_t bits = 0;
    for (int i = 0; i < 12; ++i)
      if (self->Controllers.GameCubes[0]->GetControl(i)->AsButton()->Pressed) bits |= 1u << i;
    seenHolds.push_back(bits);
    // Stored after the push_back, so a test thread that reads this count can also read the entries
    // it covers.
    seen = seenHolds.size();
  }, queue);
  self = &parser;
  // Message i presses exactly the GameCube control with index i.
  for (int i = 0; i < 12; ++i) {
    const uint32_t mask = parser.Controllers.GameCubes[0]->GetControl(i)->AsButton()->Mask;
    queue.Push(R"({"gameCubeControllers":[{"hold":)" + std::to_string(mask) + "}]}");
  }
  parser.Start();
  ASSERT_TRUE(WaitUntil([&] { return seen >= 10; }));
  // Leaves time for a surplus eleventh update to show up before the exact count is checked.
  std::this_thread::sleep_for(30ms);
  ASSERT_EQ(seen.load(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(seenHolds[i], 1u << (i + 2));
  EXPECT_NE(updateThread, std::this_thread::get_id());
}

// Empty text, an array and a bare number each count as an update too; 32768 is 1 << 15, hence
// control 15.
TEST(HTTPParser, DiscardedTextStillGetsOneUpdate) {
  TCircularBuffer queue;
  std::atomic<int> updates{0};
  THTTPParser parser(false, [&] { ++updates; }, queue);
  for (const char* text : {"", "[]", "5", "{\"wiiUGamePad\":{\"hold\":32768}}"}) queue.Push(text);
  ASSERT_TRUE(WaitUntil([&] { return updates >= 4; }));
  EXPECT_TRUE(parser.Controllers.GamePad->GetControl(15)->AsButton()->Pressed);
}

TEST(HTTPParser, UpdateErrorsAreReportedAndTheThreadGoesOn) {
  TCircularBuffer queue;
  std::vector<std::string> errors;
  std::atomic<int> updates{0};
  THTTPParser parser(true, [&] {
    ++updates;
    throw std::runtime_error("_di_IFMXInputSimulationService is not available");
  }, queue);
  parser.SetErrorSink([&](const std::string& e) { errors.push_back(e); });
  parser.Start();
  queue.Push("{}");
  queue.Push("{}");
  ASSERT_TRUE(WaitUntil([&] { return updates >= 2; }));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "_di_IFMXInputSimulationService is not available");
}

TEST(HTTPParser, TheNextTextIsWrittenOnlyOnceTheUpdateOfTheLastOneHasRun) {
  // Texts pushed while an update runs wait for it; the controllers must still hold the last
  // text's state all through that update.
  TCircularBuffer queue;
  THTTPParser* self = nullptr;
  std::vector<std::pair<bool, bool>> seen;  // A at the start and at the end of each update
  std::atomic<size_t> count{0};
  THTTPParser parser(true, [&] {
    auto* a = self->Controllers.GamePad->GetControl(15)->AsButton();
    const bool before = a->Pressed;
    // Holds the update open so that the other pushes arrive during it.
    std::this_thread::sleep_for(20ms);
    seen.emplace_back(before, a->Pressed);
    count = seen.size();
  }, queue);
  self = &parser;
  parser.Start();
  std::thread other([&] {
    // Six texts in all stay below the queue's ten, so none is dropped; their order across the two
    // threads is open, so each update is compared only with itself.
    for (int i = 0; i < 3; ++i) queue.Push(R"({"wiiUGamePad":{"hold":32768}})");
  });
  for (int i = 0; i < 3; ++i) queue.Push(R"({"wiiUGamePad":{"hold":0}})");
  other.join();
  ASSERT_TRUE(WaitUntil([&] { return count >= 6; }));
  for (size_t i = 0; i < seen.size(); ++i) {
    const bool held = seen[i].first;
    EXPECT_EQ(seen[i].second, held) << "update " << i;
  }
}

TEST(HTTPParser, IdleThreadStopsPromptly) {
  TCircularBuffer queue;
  const auto start = std::chrono::steady_clock::now();
  { THTTPParser parser(false, [] {}, queue); }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace kestrova
