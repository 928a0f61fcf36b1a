/*
 * Checks the timing of repeated presses without a thread or a real clock: the tests pass every
 * time in themselves. Start records a press, NextTick tells when the next change is due, and Tick
 * reports the toggles for the time it is given. Stop and TakeUnseen hand back the entries they
 * remove, so the caller can see whether an output is still down and has to be released.
 */
#include "mapping/turbo_repeat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using TTime = TTurboRepeat::TTime;

struct TSeen {
  std::chrono::nanoseconds At;  // since the start
  bool Down;
  friend bool operator==(const TSeen&, const TSeen&) = default;
};
std::ostream& operator<<(std::ostream& out, const TSeen& s) {
  return out << (s.Down ? "down@" : "up@") << s.At.count() << "ns";
}

// Runs the timer whenever it asks, up to until, as the timer thread would on time.
std::vector<TSeen> RunOnTime(TTurboRepeat& turbo, TTime start, std::chrono::nanoseconds until) {
  std::vector<TSeen> seen;
  std::vector<TTurboRepeat::TToggle> due;
  // Each Tick must move NextTick forward, or this loop would not end. A toggle exactly at until is
  // still included, which is why the one-second cases end with a press at 1000 ms.
  while (auto next = turbo.NextTick()) {
    if (*next > start + until) break;
    due.clear();
    turbo.Tick(*next, due);
    for (const auto& toggle : due) seen.push_back({*next - start, toggle.Down});
  }
  return seen;
}

const TCodeAction KeyA = ClassifyCode(0x001E0000);

TEST(TurboRepeat, TogglesOnAGridOfHalfPeriodsFromThePress) {
  struct TCase {
    uint8_t Rate;
    std::vector<TSeen> Expected;  // after the press at 0, up to 1 s
  };
  auto up = [](std::chrono::nanoseconds at) { return TSeen{at, false}; };
  auto down = [](std::chrono::nanoseconds at) { return TSeen{at, true}; };
  const TCase cases[] = {
      {1, {up(500ms), down(1000ms)}},
      {10, {up(50ms), down(100ms), up(150ms), down(200ms), up(250ms), down(300ms), up(350ms), down(400ms),
            up(450ms), down(500ms), up(550ms), down(600ms), up(650ms), down(700ms), up(750ms), down(800ms),
            up(850ms), down(900ms), up(950ms), down(1000ms)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Rate));
    TTurboRepeat turbo;
    // A start other than zero shows that the grid is counted from the press and not from the
    // clock's origin.
    const TTime start = TTime{} + 5s;
    // Only the address serves as the key, so any object that outlives the repeat will do.
    turbo.Start(&c, KeyA, c.Rate, start);
    EXPECT_EQ(RunOnTime(turbo, start, 1s), c.Expected);
  }

  // 30 a second: 60 toggles a second, each within a nanosecond of the exact thirds, no drift.
  TTurboRepeat turbo;
  int key = 0;
  turbo.Start(&key, KeyA, 30, TTime{});
  const std::vector<TSeen> seen = RunOnTime(turbo, TTime{}, 10s);
  ASSERT_EQ(seen.size(), 600u);
  for (size_t k = 0; k < seen.size(); ++k) {
    // Computed afresh from k and rounded down, so errors cannot add up. For k = 0 it gives
    // 16666666, and the time seen may be that or one more.
    const int64_t exact = static_cast<int64_t>(k + 1) * 1'000'000'000 / 60;
    EXPECT_GE(seen[k].At.count(), exact);
    EXPECT_LE(seen[k].At.count(), exact + 1);
    // The press itself is not in the list, so the first toggle, k = 0, is a release.
    EXPECT_EQ(seen[k].Down, k % 2 == 1);
  }
  EXPECT_EQ(seen[0].At, 16666667ns);
  EXPECT_EQ(seen.back().At, 10s);
}

TEST(TurboRepeat, ALateTimerGoesToThePhaseOfItsTime) {
  TTurboRepeat turbo;
  int key = 0;
  turbo.Start(&key, KeyA, 10, TTime{});
  std::vector<TTurboRepeat::TToggle> due;
  turbo.Tick(TTime{} + 20ms, due);
  EXPECT_TRUE(due.empty()) << "too early";
  turbo.Tick(TTime{} + 120ms, due);  // the release at 50 and the press at 100 are both past
  EXPECT_TRUE(due.empty()) << "down then, down now: nothing to send";
  EXPECT_EQ(*turbo.NextTick(), TTime{} + 150ms);
  // 170 ms lies in the fourth half period of 50 ms, an odd phase (3), so the output goes up and
  // the next change is at 200.
  turbo.Tick(TTime{} + 170ms, due);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_FALSE(due[0].Down);
  EXPECT_EQ(due[0].Action, KeyA);
  EXPECT_EQ(*turbo.NextTick(), TTime{} + 200ms);
}

TEST(TurboRepeat, StopGivesWhetherTheOutputIsDownAndNothingWaitsAfterIt) {
  TTurboRepeat turbo;
  int a = 0, b = 0;
  EXPECT_FALSE(turbo.NextTick());
  turbo.Start(&a, KeyA, 10, TTime{});
  turbo.Start(&b, ClassifyCode(0x2001), 20, TTime{} + 10ms);
  // At 20 a second a half period is 25 ms, so b, pressed at 10, is released at 35, before a at 50.
  EXPECT_EQ(*turbo.NextTick(), TTime{} + 35ms);  // b's first release comes first
  std::vector<TTurboRepeat::TToggle> due;
  turbo.Tick(TTime{} + 50ms, due);  // both released
  EXPECT_EQ(due.size(), 2u);
  // The entry comes back with its state: a is up since 50 ms, so its caller has no release left to
  // send.
  const auto stopped = turbo.Stop(&a);
  ASSERT_TRUE(stopped);
  EXPECT_FALSE(stopped->Down());
  EXPECT_FALSE(turbo.Stop(&a));
  turbo.Tick(TTime{} + 60ms, due);  // b down again
  const auto other = turbo.Stop(&b);
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->Down());
  EXPECT_TRUE(turbo.Empty());
  EXPECT_FALSE(turbo.NextTick()) << "nothing repeats: the timer can sleep";
}

TEST(TurboRepeat, EntriesNotSeenSinceTheLastSweepAreTakenOut) {
  TTurboRepeat turbo;
  int a = 0, b = 0;
  turbo.Start(&a, KeyA, 10, TTime{});
  turbo.Start(&b, KeyA, 10, TTime{});
  std::vector<TTurboRepeat::TEntry> gone;
  turbo.TakeUnseen(gone);  // both were started, so seen
  EXPECT_TRUE(gone.empty());
  // Looking a up marks it as seen again; b is not looked up, so the next sweep takes only b.
  ASSERT_NE(turbo.Find(&a), nullptr);
  turbo.TakeUnseen(gone);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].Key, &b);
  // No Tick has run, so b is still down from its press and whoever takes the entry has to release
  // it.
  EXPECT_TRUE(gone[0].Down());
  EXPECT_EQ(turbo.List().size(), 1u);
}

}  // namespace
}  // namespace kestrova
