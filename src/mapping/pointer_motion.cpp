#include "mapping/pointer_motion.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

float ApplyPointerCurve(TPointerCurve curve, float value) {
  switch (curve) {
    case TPointerCurve::Linear: return value;
    case TPointerCurve::Quadratic: return value * std::fabs(value);
    case TPointerCurve::Cubic: return value * value * value;
  }
  return value;
}

std::optional<TPointerCurve> PointerCurveFromName(const std::string& name) {
  if (name == "linear") return TPointerCurve::Linear;
  if (name == "quadratic") return TPointerCurve::Quadratic;
  if (name == "cubic") return TPointerCurve::Cubic;
  return std::nullopt;
}

const char* PointerCurveName(TPointerCurve curve) {
  switch (curve) {
    case TPointerCurve::Linear: return "linear";
    case TPointerCurve::Quadratic: return "quadratic";
    case TPointerCurve::Cubic: return "cubic";
  }
  return "linear";
}

namespace {

// Truncated toward zero as whole-pixel moves always were; the fraction waits for the next move.
// Thirds and such add up to 3.9999998, not 4: a hair under a whole pixel counts as the pixel.
float WholePixels(float total) {
  constexpr float Hair = 1e-4f;
  return std::trunc(total + (total >= 0 ? Hair : -Hair));
}

}  // namespace

int32_t TPointerMotion::TAxis::Send(float motion) {
  const float total = Carry + motion;
  const float whole = WholePixels(total);
  if (!(std::fabs(whole) < 1e6f)) {  // never meant to happen: sums are bounded, but never overflow
    Carry = 0;
    return 0;
  }
  Carry = total - whole;
  return static_cast<int32_t>(whole);
}

void TIntervalMeter::Note(TTime now) {
  if (Last) {
    const double gap = std::chrono::duration<double, std::milli>(now - *Last).count();
    if (gap > 0 && gap <= std::chrono::duration<double, std::milli>(Longest).count()) {
      Interval = Measured ? 0.75 * Interval + 0.25 * gap : gap;
      Measured = true;
    }
  }
  Last = now;
}

namespace {

std::chrono::nanoseconds Milliseconds(double ms) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double, std::milli>(ms));
}

}  // namespace

TPointerMotion::TTime TPointerMotion::Expected() const {
  return *Meter.LastMessage() + Milliseconds(Meter.Ms());
}

TPointerStep TPointerMotion::OnMessage(TTime now, float x, float y) {
  if (Meter.LastMessage()) {
    const auto off = now - Expected();
    const bool onTime = off <= LateStep / 2 && -off <= LateStep / 2;
    Regular = onTime ? std::min(Regular + 1, RegularMessages) : 0;
  }
  Meter.Note(now);
  const double interval = Meter.Ms();

  TPointerStep out;
  // What the previous message left goes out now, with its carry.
  out.X = X.Send(X.Budget);
  out.Y = Y.Send(Y.Budget);
  auto settle = [](TAxis& axis, float motion) {
    if (motion == 0 || (axis.Last != 0 && (motion > 0) != (axis.Last > 0))) axis.Carry = 0;
    axis.Last = motion;
    axis.Budget = 0;
  };
  settle(X, x);
  settle(Y, y);

  // As many steps as fit at least TickInterval apart, spaced evenly over the interval: at 100
  // messages a second two steps 5 ms apart, not three at 0, 4 and 8 ms and a 2 ms gap to the next.
  const int steps = Smoothing ? std::max(1, static_cast<int>(interval / (TickInterval.count() / 1000.0))) : 1;
  Gap = std::max<std::chrono::nanoseconds>(TickInterval, Milliseconds(interval / steps));
  X.Step = x / static_cast<float>(steps);
  Y.Step = y / static_cast<float>(steps);
  out.X += X.Send(X.Step);
  out.Y += Y.Send(Y.Step);
  X.Budget = x - X.Step;
  Y.Budget = y - Y.Step;
  TicksLeft = X.Budget != 0 || Y.Budget != 0 ? steps - 1 : 0;
  Next = now + Gap;
  PlanTicks();
  return out;
}

void TPointerMotion::PlanTicks() {
  Due.reset();
  // The sums Tick would make, in its order, so that the pixel comes at the same tick as if the
  // timer had woken for every step.
  float x = 0, y = 0, budgetX = X.Budget, budgetY = Y.Budget;
  TTime at = Next;
  for (int left = TicksLeft; left > 0; --left, at += Gap) {
    const float sx = left == 1 ? budgetX : X.Step;
    const float sy = left == 1 ? budgetY : Y.Step;
    x += sx;
    y += sy;
    budgetX -= sx;
    budgetY -= sy;
    if (WholePixels(X.Carry + x) != 0 || WholePixels(Y.Carry + y) != 0) {
      Due = at;
      return;
    }
  }
}

TPointerStep TPointerMotion::Tick(TTime now) {
  if (TicksLeft == 0 || now < Next) return {};
  float x = 0, y = 0;
  // A late timer sends every step that is due, so the motion keeps its total and its end.
  while (TicksLeft > 0 && Next <= now) {
    const bool last = TicksLeft == 1;
    const float sx = last ? X.Budget : X.Step;
    const float sy = last ? Y.Budget : Y.Step;
    x += sx;
    y += sy;
    X.Budget -= sx;
    Y.Budget -= sy;
    --TicksLeft;
    Next += Gap;
  }
  if (TicksLeft == 0) X.Budget = Y.Budget = 0;
  const TPointerStep step{X.Send(x), Y.Send(y)};
  PlanTicks();
  return step;
}

std::optional<TPointerMotion::TTime> TPointerMotion::WakeAt(TTime now) const {
  if (Due) return Due;
  if (!Smoothing || Regular < RegularMessages || !Meter.LastMessage() || (X.Last == 0 && Y.Last == 0))
    return std::nullopt;
  // Half the lateness allowed on either side: a message that comes a little early is served
  // late by at most LateStep, one a little late finds the thread still asleep.
  const TTime wake = Expected() + Gap + LateStep / 2;
  if (wake <= now) return std::nullopt;
  return wake;
}

void TPointerMotion::Reset() {
  X = {};
  Y = {};
  TicksLeft = 0;
  Due.reset();
  Regular = 0;
  Meter.Restart();
}

}  // namespace kestrova
