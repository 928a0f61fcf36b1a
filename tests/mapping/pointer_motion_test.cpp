#include "mapping/pointer_motion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using TTime = TPointerMotion::TTime;

// Drives the model on a clock of its own: messages at the given times, the timer whenever it
// asks, and collects every step with its time.
struct TRun {
  TPointerMotion Motion;
  TTime Now{};
  struct TStep {
    TTime At;
    TPointerStep Step;
  };
  std::vector<TStep> Steps;

  void Keep(TPointerStep step) {
    if (step.Moves()) Steps.push_back({Now, step});
  }
  // Runs the timer up to time, then the message.
  void Message(TTime at, float x, float y) {
    RunTimerUntil(at);
    Now = at;
    Keep(Motion.OnMessage(at, x, y));
  }
  void RunTimerUntil(TTime until) {
    while (auto next = Motion.NextTick()) {
      if (*next > until) break;
      Now = *next;
      ++Wakes;
      const TPointerStep step = Motion.Tick(Now);
      if (!step.Moves()) ++EmptyWakes;
      Keep(step);
    }
  }
  int Wakes = 0, EmptyWakes = 0;
  int TotalX() const {
    int total = 0;
    for (const auto& s : Steps) total += s.Step.X;
    return total;
  }
};

TEST(PointerMotion, TheCarryMovesSlowDeflectionsAndIsDroppedAtRestAndOnReversal) {
  TRun run;
  run.Motion.Smoothing = false;
  for (int i = 0; i < 11; ++i) run.Message(TTime{} + i * 10ms, 0.9f, 0.0f);
  EXPECT_EQ(run.TotalX(), 9) << "9.9 pixels sent as 9 whole ones as they fill up";
  EXPECT_EQ(run.Steps.size(), 9u);

  // At rest the 0.9 left over is dropped: the next slow motion starts from nothing.
  run.Message(TTime{} + 110ms, 0.0f, 0.0f);
  run.Steps.clear();
  run.Message(TTime{} + 120ms, 0.95f, 0.0f);
  EXPECT_TRUE(run.Steps.empty());
  // Turning around drops the 0.95 too: -0.5 stays under one pixel.
  run.Message(TTime{} + 130ms, -0.5f, 0.0f);
  EXPECT_TRUE(run.Steps.empty());
  run.Message(TTime{} + 140ms, -0.5f, 0.0f);
  ASSERT_EQ(run.Steps.size(), 1u);
  EXPECT_EQ(run.Steps[0].Step.X, -1);
}

TEST(PointerMotion, SmoothingSpreadsEachMessageOverTheMeasuredInterval) {
  struct TCase {
    std::chrono::milliseconds Interval;
    size_t StepsPerMessage;
  };
  // As many steps as fit 4 ms apart, spread evenly: the motion keeps one speed to the next message.
  for (const TCase& c : {TCase{10ms, 2}, TCase{17ms, 4}, TCase{40ms, 10}, TCase{4ms, 1}, TCase{7ms, 1}}) {
    SCOPED_TRACE(c.Interval.count());
    TRun run;
    // 12 pixels a message, five messages, then the stick at rest.
    for (int i = 0; i < 5; ++i) run.Message(TTime{} + i * c.Interval, 12.0f, 0.0f);
    const TTime rest = TTime{} + 5 * c.Interval;
    run.Message(rest, 0.0f, 0.0f);
    run.RunTimerUntil(rest + 1s);
    EXPECT_EQ(run.TotalX(), 60);
    EXPECT_FALSE(run.Motion.NextTick()) << "nothing runs on";
    // The first message knows no interval yet (10 ms is assumed); from the second on the steps
    // follow the measured one.
    size_t stepsOfFourth = 0;
    int largest = 0;
    std::optional<TTime> previous;
    for (const auto& s : run.Steps) {
      if (s.At >= TTime{} + 3 * c.Interval && s.At < TTime{} + 4 * c.Interval) {
        ++stepsOfFourth;
        if (previous) {
          EXPECT_EQ(s.At - *previous, std::chrono::nanoseconds(c.Interval) / c.StepsPerMessage);
        }
        previous = s.At;
      }
      if (s.At >= TTime{} + 2 * c.Interval) largest = std::max(largest, s.Step.X);
      EXPECT_LE(s.At, rest) << "the last motion goes out by the time the stick rests";
    }
    EXPECT_EQ(stepsOfFourth, c.StepsPerMessage);
    EXPECT_LE(largest, static_cast<int>(12 / c.StepsPerMessage) + 1);
    // The first step goes out with its message.
    EXPECT_EQ(run.Steps.front().At, TTime{});
  }
}

TEST(PointerMotion, StepsOfThirdsAddUpToTheWholePixels) {
  // 10 pixels in three steps: 3.33 + 3.33 + 3.33 must give 10, not 9 with 0.99999 left over.
  TRun run;
  run.Message(TTime{}, 0.0f, 0.0f);
  run.Message(TTime{} + 12ms, 0.0f, 0.0f);  // 12 ms: three steps a message
  for (int i = 0; i < 7; ++i) run.Message(TTime{} + 24ms + i * 12ms, 10.0f, -10.0f / 3.0f);
  run.Message(TTime{} + 24ms + 7 * 12ms, 0.0f, 0.0f);
  int y = 0;
  for (const auto& s : run.Steps) y += s.Step.Y;
  EXPECT_EQ(run.TotalX(), 70);
  EXPECT_EQ(y, -23);
}

TEST(PointerMotion, ALateTimerOrAnEarlyMessageSendsWhatIsDueAtOnce) {
  TPointerMotion motion;
  motion.OnMessage(TTime{}, 0.0f, 0.0f);
  motion.OnMessage(TTime{} + 40ms, 0.0f, 0.0f);  // the interval is 40 ms: 10 steps
  int sent = motion.OnMessage(TTime{} + 80ms, 20.0f, -20.0f).X;
  // The timer wakes 20 ms late: five steps at once.
  const TPointerStep late = motion.Tick(TTime{} + 100ms);
  EXPECT_EQ(late.X, 10);
  EXPECT_EQ(late.Y, -10);
  sent += late.X;
  // The next message comes early: the rest of the last one goes out with it.
  const TPointerStep early = motion.OnMessage(TTime{} + 101ms, 0.0f, 0.0f);
  sent += early.X;
  EXPECT_EQ(sent, 20);
  EXPECT_FALSE(motion.NextTick());
}

TEST(PointerMotion, PausesDoNotCountAsTheMessageRateAndResetDropsEverything) {
  TPointerMotion motion;
  motion.OnMessage(TTime{}, 0.0f, 0.0f);
  motion.OnMessage(TTime{} + 10ms, 0.0f, 0.0f);
  motion.OnMessage(TTime{} + 5s, 0.0f, 0.0f);  // the console slept
  EXPECT_DOUBLE_EQ(motion.IntervalMs(), 10.0);
  motion.OnMessage(TTime{} + 5s + 10ms, 30.0f, 0.0f);
  ASSERT_TRUE(motion.NextTick());
  motion.Reset();
  EXPECT_FALSE(motion.NextTick());
  EXPECT_FALSE(motion.Tick(TTime{} + 6s).Moves());
}

TEST(PointerMotion, TheTimerWakesOnlyForATickThatMovesAPixelAndMovesAsEveryTickWould) {
  // Pixels a message on x and y: slow, slower than one pixel a step, and fast.
  struct TCase {
    float X, Y;
    std::chrono::milliseconds Interval;
  };
  for (const TCase& c : {TCase{0.4f, -0.1f, 10ms}, TCase{1.7f, 0.0f, 10ms}, TCase{2.3f, -3.1f, 40ms},
                         TCase{12.0f, 5.0f, 10ms}, TCase{-0.9f, 0.6f, 40ms}}) {
    SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y << " every " << c.Interval.count() << " ms");
    // The timer as it asks; beside it one that wakes for every step, as a timer did before.
    TRun run;
    TRun everyStep;
    int everyStepWakes = 0;
    for (int i = 0; i < 30; ++i) {
      const TTime at = TTime{} + i * c.Interval;
      run.Message(at, c.X, c.Y);
      everyStep.Now = at;
      everyStep.Keep(everyStep.Motion.OnMessage(at, c.X, c.Y));
      for (TTime tick = at + everyStep.Motion.StepGap(); tick < at + c.Interval; tick += everyStep.Motion.StepGap()) {
        everyStep.Now = tick;
        ++everyStepWakes;
        everyStep.Keep(everyStep.Motion.Tick(tick));
      }
    }
    const TTime rest = TTime{} + 30 * c.Interval;
    run.Message(rest, 0.0f, 0.0f);
    everyStep.Now = rest;
    everyStep.Keep(everyStep.Motion.OnMessage(rest, 0.0f, 0.0f));

    ASSERT_EQ(run.Steps.size(), everyStep.Steps.size());
    for (size_t i = 0; i < run.Steps.size(); ++i) {
      EXPECT_EQ(run.Steps[i].At, everyStep.Steps[i].At) << "step " << i;
      EXPECT_EQ(run.Steps[i].Step.X, everyStep.Steps[i].Step.X) << "step " << i;
      EXPECT_EQ(run.Steps[i].Step.Y, everyStep.Steps[i].Step.Y) << "step " << i;
    }
    EXPECT_EQ(run.EmptyWakes, 0);
    EXPECT_LE(run.Wakes, everyStepWakes);
    if (std::fabs(c.X) < 1 && std::fabs(c.Y) < 1) {
      EXPECT_LT(run.Wakes, everyStepWakes / 2);
    }
  }
}

// The timer thread and the passes as the update cycle runs them, on a clock of their own: the
// thread sleeps until WakeAt (or until woken), sends what Tick gives, and a pass wakes it only
// when NeedsWake says so.
struct TThreadRun {
  TPointerMotion Motion;
  TTime Now{};
  std::optional<TTime> AwakeAt;  // nullopt: asleep until woken
  int Wakes = 0, EmptyWakes = 0, Woken = 0;
  std::vector<TRun::TStep> Steps;

  void Sleep() { AwakeAt = Motion.WakeAt(Now); }
  void RunThreadUntil(TTime until) {
    while (AwakeAt && *AwakeAt <= until) {
      Now = *AwakeAt;
      ++Wakes;
      const TPointerStep step = Motion.Tick(Now);
      if (step.Moves())
        Steps.push_back({Now, step});
      else
        ++EmptyWakes;
      Sleep();
    }
  }
  void Message(TTime at, float x, float y) {
    RunThreadUntil(at);
    Now = at;
    const TPointerStep step = Motion.OnMessage(at, x, y);
    if (step.Moves()) Steps.push_back({Now, step});
    if (Motion.NeedsWake(AwakeAt.value_or(TTime::max()))) {
      ++Woken;
      Sleep();
    }
  }
};

TEST(PointerMotion, RegularMessagesFindTheTimerAsleepUntilTheirFirstStepAndIrregularOnesWakeIt) {
  // Messages every 10 ms give or take the jitter (in microseconds, repeating), 6 and -2
  // pixels each; then a pause.
  struct TCase {
    std::vector<int> JitterUs;
    bool Regular;
  };
  for (const TCase& c : {TCase{{0, 200, -150, 100, -200, 50}, true}, TCase{{0, 3000, -2500, 1800, -3000}, false}}) {
    SCOPED_TRACE(c.Regular ? "regular" : "irregular");
    TThreadRun run;
    TRun everyStep;  // wakes exactly for every step that moves
    constexpr int Messages = 40;
    for (int i = 0; i < Messages; ++i) {
      const TTime at = TTime{} + i * 10ms + std::chrono::microseconds(c.JitterUs[i % c.JitterUs.size()]);
      run.Message(at, 6.0f, -2.0f);
      everyStep.Message(at, 6.0f, -2.0f);
    }
    const TTime rest = TTime{} + Messages * 10ms;
    run.Message(rest, 0.0f, 0.0f);
    everyStep.Message(rest, 0.0f, 0.0f);
    run.RunThreadUntil(rest + 1s);
    EXPECT_FALSE(run.AwakeAt) << "at rest the timer sleeps until woken";

    // The same moves, none later than LateStep.
    ASSERT_EQ(run.Steps.size(), everyStep.Steps.size());
    for (size_t i = 0; i < run.Steps.size(); ++i) {
      EXPECT_EQ(run.Steps[i].Step.X, everyStep.Steps[i].Step.X) << "step " << i;
      EXPECT_EQ(run.Steps[i].Step.Y, everyStep.Steps[i].Step.Y) << "step " << i;
      EXPECT_GE(run.Steps[i].At, everyStep.Steps[i].At) << "step " << i;
      EXPECT_LE(run.Steps[i].At, everyStep.Steps[i].At + TPointerMotion::LateStep) << "step " << i;
    }
    // A timer that sleeps for good between messages is woken by each of them, and wakes for
    // each step.
    const int sleepingForGood = Messages + everyStep.Wakes;
    const int wakes = run.Woken + run.Wakes;
    if (c.Regular) {
      // Woken by a few messages only (the first ones, while their interval is not known to be
      // regular), and about once for every step.
      EXPECT_LT(wakes, everyStep.Wakes + Messages / 4);
    } else {
      // Never more than that.
      EXPECT_LE(wakes, sleepingForGood);
    }
  }
}

TEST(PointerMotion, CurvesKeepFullDeflectionAndTheSign) {
  struct TCase {
    TPointerCurve Curve;
    float In, Out;
  };
  for (const TCase& c : {TCase{TPointerCurve::Linear, 0.5f, 0.5f}, TCase{TPointerCurve::Quadratic, 0.5f, 0.25f},
                         TCase{TPointerCurve::Quadratic, -0.5f, -0.25f}, TCase{TPointerCurve::Cubic, 0.5f, 0.125f},
                         TCase{TPointerCurve::Cubic, -1.0f, -1.0f}, TCase{TPointerCurve::Quadratic, 1.0f, 1.0f}}) {
    EXPECT_FLOAT_EQ(ApplyPointerCurve(c.Curve, c.In), c.Out) << PointerCurveName(c.Curve) << " " << c.In;
  }
  EXPECT_EQ(PointerCurveFromName("cubic"), TPointerCurve::Cubic);
  EXPECT_FALSE(PointerCurveFromName("Cubic"));
}

}  // namespace
}  // namespace kestrova
