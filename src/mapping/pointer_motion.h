#pragma once
// How stick motion becomes pointer motion between messages. A message gives the exact motion for
// its interval (the stick sums times the mouse speed, in pixels). Two things make that feel right:
//   - the fraction each whole-pixel move leaves is carried into the next move of the axis, so slow
//     deflections move at all and the total follows the exact sum; the carry is dropped when the
//     axis comes to rest or turns around;
//   - with smoothing, a message's motion is spread over the measured interval between messages in
//     even steps at least TickInterval apart (StepGap): the first step goes out with the message,
//     the rest from a timer (Tick), and what is left when the next message comes goes out with it.
//     Motion never runs on past one interval. The timer is only due when a tick completes a whole
//     pixel: the ticks before it would send nothing, and Tick sends every step that is due at once.
// Time is passed in, so tests and benchmarks run it on a clock of their own.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrova {

enum class TPointerCurve { Linear, Quadratic, Cubic };
inline constexpr TPointerCurve DefaultPointerCurve = TPointerCurve::Linear;

// The curve applied to a stick value (0 at rest, 1 at full deflection) before the speed: small
// deflections aim finer, full deflection keeps the top speed. The sign is kept.
float ApplyPointerCurve(TPointerCurve curve, float value);
// "linear", "quadratic", "cubic"; nullopt for anything else.
std::optional<TPointerCurve> PointerCurveFromName(const std::string& name);
const char* PointerCurveName(TPointerCurve curve);

// The interval between messages: the first gap as it is, later ones smoothed against the
// browser's jitter; gaps longer than Longest are pauses (the console slept), not the rate.
class TIntervalMeter {
 public:
  using TTime = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds Longest{100};

  explicit TIntervalMeter(double firstMs) : Interval(firstMs) {}
  void Note(TTime now);
  double Ms() const { return Interval; }
  // Forgets the last message, keeps the interval.
  void Restart() { Last.reset(); }
  std::optional<TTime> LastMessage() const { return Last; }

 private:
  double Interval;
  bool Measured = false;
  std::optional<TTime> Last;
};

struct TPointerStep {
  int32_t X = 0, Y = 0;
  bool Moves() const { return X != 0 || Y != 0; }
};

class TPointerMotion {
 public:
  using TTime = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::microseconds TickInterval{4000};  // 250 steps a second
  static constexpr std::chrono::milliseconds LongestInterval = TIntervalMeter::Longest;

  static constexpr bool DefaultSmoothing = true;
  bool Smoothing = DefaultSmoothing;

  // A message's exact motion. Returns what to send now: the rest of the previous message's motion
  // and the first step of this one.
  TPointerStep OnMessage(TTime now, float x, float y);
  // The timer: every step that is due at now, together.
  TPointerStep Tick(TTime now);
  // The first tick at which Tick moves a whole pixel; nullopt when none of the steps left does
  // (their fraction goes out with the next message).
  std::optional<TTime> NextTick() const { return Due; }

  // The timer thread's schedule. While the stick moves, no step waits and the messages come
  // regularly (the last RegularMessages each within LateStep / 2 of when the interval expected
  // it), the thread sleeps until the first step that the next message is expected to bring, a
  // little after it, rather than for good: a message that comes about when expected need not
  // wake it, and its first step goes out up to LateStep late. Irregular messages would only
  // cost a wake-up each that finds none. nullopt: sleep until woken (the stick rests, smoothing
  // is off, the messages are irregular, or the next one is overdue).
  static constexpr std::chrono::microseconds LateStep{1000};
  static constexpr int RegularMessages = 4;
  std::optional<TTime> WakeAt(TTime now) const;
  // After a message: whether a thread that sleeps until awakeAt must be woken for NextTick.
  bool NeedsWake(TTime awakeAt) const { return Due && *Due + LateStep < awakeAt; }
  // Drops what waits and the carries (the program ends, the output goes away).
  void Reset();

  // The interval between messages that motion is spread over, in milliseconds.
  double IntervalMs() const { return Meter.Ms(); }
  // The time between the steps of the last message's motion.
  std::chrono::nanoseconds StepGap() const { return Gap; }

 private:
  struct TAxis {
    float Carry = 0;   // fraction not yet sent
    float Budget = 0;  // motion of the last message not yet sent
    float Step = 0;    // per tick
    float Last = 0;    // the last message's motion
    int32_t Send(float motion);
  };
  // Finds Due after the steps changed.
  void PlanTicks();
  // When the next message should come, after the last one.
  TTime Expected() const;

  TAxis X, Y;
  TIntervalMeter Meter{10.0};
  int Regular = 0;  // messages in a row that came when expected, up to RegularMessages
  int TicksLeft = 0;
  TTime Next{};  // the next step
  std::chrono::nanoseconds Gap{TickInterval};
  std::optional<TTime> Due;
};

}  // namespace kestrova
