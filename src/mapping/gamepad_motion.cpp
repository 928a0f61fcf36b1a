/*
 * Turns a gamepad's gyro rates and touch points into stick positions, pointer steps and button
 * presses. Each Update call notes whether a new report has come, then lets Aim handle the gyro and
 * Touch the trackpad, both writing into one TMotionOutput. Contact, tap and toggle state lives on
 * between calls, so the result depends on the reports seen before. Configure resets that state,
 * and a button still down at that moment is let go by the next Update or handed over by Release.
 */
#include "mapping/gamepad_motion.h"

#include <algorithm>
#include <cmath>

#include "controllers/wiiu_gamepad.h"
#include "mapping/screen_regions.h"

namespace kestrova {

namespace {

// Position is the enum value in all three name tables, so a table and its enum must keep the same
// order.
const char* const TargetNames[] = {"off",      "pointer",  "xbox-right-stick",
                                   "ds4-right-stick", "vjoy-x-y", "vjoy-rx-ry"};
const char* const ActivationNames[] = {"always", "hold", "toggle"};
const char* const TurnNames[] = {"yaw", "roll"};

template <typename T, size_t N>
const char* NameOf(const char* const (&names)[N], T value) {
  const auto i = static_cast<size_t>(value);
  // A value outside the table gets the first name instead of reading past the end.
  return i < N ? names[i] : names[0];
}

template <typename T, size_t N>
std::optional<T> FromName(const char* const (&names)[N], const std::string& name) {
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<T>(i);
  return std::nullopt;
}

constexpr float DegreesPerTurn = 360.0f;

}  // namespace

std::span<const char* const> GyroTargetNames() { return TargetNames; }
std::span<const char* const> GyroActivationNames() { return ActivationNames; }
std::span<const char* const> GyroTurnNames() { return TurnNames; }
const char* GyroTargetName(TGyroTarget target) { return NameOf(TargetNames, target); }
std::optional<TGyroTarget> GyroTargetFromName(const std::string& name) { return FromName<TGyroTarget>(TargetNames, name); }
const char* GyroActivationName(TGyroActivation activation) { return NameOf(ActivationNames, activation); }
std::optional<TGyroActivation> GyroActivationFromName(const std::string& name) {
  return FromName<TGyroActivation>(ActivationNames, name);
}
const char* GyroTurnName(TGyroTurn turn) { return NameOf(TurnNames, turn); }
std::optional<TGyroTurn> GyroTurnFromName(const std::string& name) { return FromName<TGyroTurn>(TurnNames, name); }

// Gives the first code of the target's group. Off and Pointer drive no output axis and give None.
AssignmentCode GyroTargetCode(TGyroTarget target) {
  switch (target) {
    case TGyroTarget::XboxRightStick: return codes::XboxBase + codes::PadStickFirst + 4;
    case TGyroTarget::DualShockRightStick: return codes::DS4Base + codes::PadStickFirst + 4;
    case TGyroTarget::VJoyXY: return codes::VJoyAxisFirst;
    // Two codes per axis, so the axis at index 3 starts at offset 6, as in the assignment menu.
    case TGyroTarget::VJoyRxRy: return codes::VJoyAxisFirst + 2 * 3;
    case TGyroTarget::Off:
    case TGyroTarget::Pointer: break;
  }
  return codes::None;
}

void TGamePadMotion::Configure(const TMotionSettings& settings) {
  const auto hold = HoldPasses(Passes);
  Current = settings;
  // Forgetting the pad forces a new search by name, since the activation control may have changed.
  ControlPad = nullptr;
  Control = nullptr;
  ControlWasHeld = false;
  Toggled = false;
  LastRateX = LastRateY = 0;
  // The press has already gone out, so its release is kept as a debt that Update pays; just
  // clearing ButtonHeld would leave the button down.
  if (ButtonHeld) ReleasePending = true;
  ButtonHeld = false;
  Contact = false;
  LastTap.reset();
  if (OnConfigure) OnConfigure(Current);
}

// Returns whether a release is still owed and clears the debt, so Update does not issue it a
// second time.
bool TGamePadMotion::Release() {
  const bool held = ButtonHeld || ReleasePending;
  ButtonHeld = ReleasePending = false;
  Contact = false;
  LastTap.reset();
  return held;
}

bool TGamePadMotion::ActivationHeld(const TWiiUGamePad& pad) {
  // The name search runs once per pad, and a failed search is remembered too, which then reads as
  // not held. Control points into pad.Controls, so it is valid only while the pad keeps that
  // control.
  if (ControlPad != &pad) {
    Control = nullptr;
    for (const auto& control : pad.Controls)
      if (control->Name == Current.ActivationControl) {
        Control = control.get();
        break;
      }
    ControlPad = &pad;
  }
  const TGameControlButton* button = Control ? Control->AsButton() : nullptr;
  return button && button->Pressed;
}

void TGamePadMotion::Aim(const TWiiUGamePad& pad, bool newReport, TMotionOutput& out) {
  bool aiming = true;
  switch (Current.Activation) {
    case TGyroActivation::Always: break;
    case TGyroActivation::WhileHeld: aiming = ActivationHeld(pad); break;
    case TGyroActivation::Toggle: {
      const bool held = ActivationHeld(pad);
      // Flips only on the change from up to down; holding the control does not flip it again.
      if (held && !ControlWasHeld) Toggled = !Toggled;
      ControlWasHeld = held;
      aiming = Toggled;
      break;
    }
  }

  // Screen terms: +x right, +y down. Turning right and aiming down are negative rotations, see
  // the header.
  const float turn = Current.Turn == TGyroTurn::Yaw ? pad.gyro.y : pad.gyro.z;
  // The gyro counts turns per second: a reading of -0.25 becomes 90 degrees per second to the
  // right.
  float x = -turn * DegreesPerTurn;
  float y = -pad.gyro.x * DegreesPerTurn;
  if (Current.InvertX) x = -x;
  if (Current.InvertY) y = -y;
  // Stored before the dead band and whether or not aiming is on, so these hold the rate as
  // measured, after inversion.
  LastRateX = x;
  LastRateY = y;
  // The dead band applies to the combined speed: 3 and 4 make 5, which passes a dead band of 5 at
  // full value, with nothing subtracted.
  if (!(std::hypot(x, y) >= Current.DeadBand)) x = y = 0;  // also drops NaN from a broken report

  const bool stick = Current.GyroTarget != TGyroTarget::Pointer;
  // Says only that the target is a stick, so it is set even when aiming is off.
  out.StickActive = stick;
  if (!aiming) return;
  if (stick) {
    // StickPercent is deflection per degree per second: at 0.5, a rate of 90 gives 0.45 and 200
    // reaches the full 1.0. Y changes sign because the screen counts downwards.
    const float perDegree = Current.StickPercent / 100.0f;
    out.StickX = std::clamp(x * perDegree, -1.0f, 1.0f);
    out.StickY = std::clamp(-y * perDegree, -1.0f, 1.0f);
  } else if (newReport) {
    // Degrees turned since the last report, at the measured report rate.
    const float seconds = static_cast<float>(Meter.Ms() / 1000.0);
    // Done only for a new report, as repeating an old one would count the same turn twice. At 90
    // degrees per second and 10 ms between reports, the step is 0.9 times the sensitivity.
    out.PointerX += x * seconds * Current.PointerSensitivity;
    out.PointerY += y * seconds * Current.PointerSensitivity;
  }
}

// An enabled screen region takes its area away from the trackpad; with no regions given, the whole
// surface counts. The point is scaled first because the rectangles are in preview units.
bool TGamePadMotion::OnTrackpad(const TWiiUGamePad& pad, const TScreenRegions* regions) const {
  if (!pad.tpTouch) return false;
  if (!regions) return true;
  const float x = static_cast<float>(pad.tpX) * PixelsToPreview;
  const float y = static_cast<float>(pad.tpY) * PixelsToPreview;
  for (const auto& region : regions->Regions())
    if (region->Enabled && RectContains(region->Rect, x, y)) return false;
  return true;
}

void TGamePadMotion::Touch(TTime now, const TWiiUGamePad& pad, const TScreenRegions* regions, TMotionOutput& out) {
  const bool touching = Current.Trackpad && OnTrackpad(pad, regions);
  // Sliding onto an enabled region also counts as lifting, so it ends the contact just as a raised
  // finger does.
  if (!touching) {
    IdleX = pad.tpX;
    IdleY = pad.tpY;
    HaveIdle = true;
    if (!Contact) return;
    Contact = false;
    // A drag ends with a release only. Otherwise a short contact that stayed in place becomes a
    // full click, down and up in one output, and opens the window for a tap-drag.
    if (ButtonHeld) {
      ButtonHeld = false;
      out.ButtonUp = true;
    } else if (!ContactMoved && now - ContactStart <= TapTime) {
      out.ButtonDown = out.ButtonUp = true;
      LastTap = now;
    }
    return;
  }

  const float px = static_cast<float>(pad.tpX), py = static_cast<float>(pad.tpY);
  // A set bit marks a bad coordinate: validity 2 means X can be used and Y cannot.
  const bool validX = (pad.tpValidity & 1) == 0, validY = (pad.tpValidity & 2) == 0;
  if (!Contact) {
    Contact = true;
    ContactMoved = false;
    ContactStart = now;
    StartX = LastX = px;
    StartY = LastY = py;
    // The New 3DS page moves its point only when the finger slides: a touch that starts where the
    // last one ended is not there yet, and its first new point is where it begins.
    AwaitingPoint = HaveIdle && pad.tpX == IdleX && pad.tpY == IdleY;
    // While the point is still the old one, neither axis has a valid start, so the first new point
    // sets the start instead of causing a jump.
    LastValidX = validX && !AwaitingPoint;
    LastValidY = validY && !AwaitingPoint;
    // A touch soon after a tap holds the button until the contact ends, which makes a drag. The
    // tap is then used up and cannot start a second one.
    if (LastTap && now - *LastTap <= TapDragGap) {
      ButtonHeld = true;
      out.ButtonDown = true;
    }
    LastTap.reset();
    return;
  }
  if (AwaitingPoint) {
    // ContactStart keeps running while waiting, so a touch that never yields a new point can still
    // end as a tap.
    if (pad.tpX == IdleX && pad.tpY == IdleY) return;
    AwaitingPoint = false;
  }
  // Motion is taken between valid coordinates only: an edge touch reports garbage for its axis.
  if (validX) {
    // Bad coordinates leave LastX alone: after 100, a bad report and then 110, the step is 10
    // times the sensitivity.
    if (LastValidX) out.PointerX += (px - LastX) * Current.TrackpadSensitivity;
    else StartX = px;
    LastX = px;
    LastValidX = true;
  }
  if (validY) {
    if (LastValidY) out.PointerY += (py - LastY) * Current.TrackpadSensitivity;
    else StartY = py;
    LastY = py;
    LastValidY = true;
  }
  // Measured from the start, not from the last point, and never undone within a contact, so
  // sliding out and back is no tap.
  if (!ContactMoved && std::hypot(LastX - StartX, LastY - StartY) > TapSlop) ContactMoved = true;
}

TMotionOutput TGamePadMotion::Update(TTime now, const TWiiUGamePad& pad, const TScreenRegions* regions) {
  TMotionOutput out;
  // Update may run more often than reports arrive: the gyro stick is worked out on each call, but
  // touch and report timing advance only with a new one.
  const bool newReport = pad.Reports != LastReport;
  if (newReport) {
    LastReport = pad.Reports;
    Meter.Note(now);
  }
  if (ReleasePending) {
    ReleasePending = false;
    out.ButtonUp = true;
  }
  if (Current.GyroTarget != TGyroTarget::Off) Aim(pad, newReport, out);
  if (newReport && (Current.Trackpad || Contact)) Touch(now, pad, regions, out);
  return out;
}

}  // namespace kestrova
