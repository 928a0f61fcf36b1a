#pragma once
// The GamePad as a pointing device: aiming by turning it (gyro) and its touch screen as a
// trackpad. The update cycle asks this model once per pass and adds what it gives to the pass's
// pointer motion, the pads' right sticks or two joystick axes, and the left mouse button.
//
// What the GamePad page reports (the console browser's own GamePad state, passed on as it is):
//   - gyroX, gyroY, gyroZ: angular velocity in turns per second (1.0 = 360 degrees a second),
//     about the GamePad's own axes: x runs to the right along the screen, y up along it, z out of
//     the screen toward the player. Held in front of the player, turning it left or right is a
//     rotation about y (yaw), tilting it so its back points higher or lower (the top edge toward
//     or away from the player) one about x (pitch), turning it like a steering wheel one about z
//     (roll). Right-handed: turning right, aiming down and steering right give negative rates.
//   - angleX..Z: the same rotation summed over time (1.0 = one whole turn); the change between two
//     reports is the gyro value times their interval, which is how the scale above shows.
//   - tpX, tpY: the touch point in pixels of the 854 x 480 screen; tpValidity bit 0 says x is not
//     valid, bit 1 y (the panel's edge), tpTouch whether a finger is down. Other senders (the New
//     3DS page, homebrew) leave tpValidity out: their touches are valid.
// A still GamePad reports rates of a few thousandths (about 1 degree a second): the dead band
// hides them. Nothing here averages over reports, so aiming adds no delay; the pointer output
// spreads each report's motion over the time until the next one.
//
// Used by the thread that runs the passes; the settings change under the passes' lock
// (SetPassLock), from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "mapping/assignment_code.h"
#include "mapping/pass_lock.h"
#include "mapping/pointer_motion.h"

namespace kestrova {

class TWiiUGamePad;
class TGameControl;
class TScreenRegions;

enum class TGyroTarget : uint8_t { Off, Pointer, XboxRightStick, DualShockRightStick, VJoyXY, VJoyRxRy };
enum class TGyroActivation : uint8_t { Always, WhileHeld, Toggle };
// The rotation that moves the target sideways; pitch always moves it up and down.
enum class TGyroTurn : uint8_t { Yaw, Roll };

struct TMotionSettings {
  TGyroTarget GyroTarget = TGyroTarget::Off;
  TGyroActivation Activation = TGyroActivation::Always;
  // The GamePad control (by name) that holds or toggles aiming; it keeps its own binding.
  std::string ActivationControl = "ZL";
  TGyroTurn Turn = TGyroTurn::Yaw;
  bool InvertX = false, InvertY = false;
  // The numbers are in the units the window shows and the settings file stores.
  // Pointer pixels per degree turned.
  float PointerSensitivity = 20.0f;
  // Stick deflection in percent of full per degree a second: full at 100 degrees a second.
  float StickPercent = 1.0f;
  // Rates below this many degrees a second (both axes together) count as a GamePad lying still.
  float DeadBand = 1.5f;

  bool Trackpad = false;
  // Pointer pixels per GamePad screen pixel the finger moves.
  float TrackpadSensitivity = 2.0f;

  // One range and precision per number, for the file and the window alike: from 0 to the
  // largest, kept to the decimal places the window shows.
  static constexpr float MaxPointerSensitivity = 1000, MaxStickPercent = 100, MaxDeadBand = 100,
                         MaxTrackpadSensitivity = 100;
  static constexpr int PointerDecimals = 1, StickDecimals = 2, DeadBandDecimals = 2, TrackpadDecimals = 2;

  bool operator==(const TMotionSettings&) const = default;
};

// Names used in the settings file, in the order of the enumerations; nullopt for an unknown name.
std::span<const char* const> GyroTargetNames();
std::span<const char* const> GyroActivationNames();
std::span<const char* const> GyroTurnNames();
const char* GyroTargetName(TGyroTarget target);
std::optional<TGyroTarget> GyroTargetFromName(const std::string& name);
const char* GyroActivationName(TGyroActivation activation);
std::optional<TGyroActivation> GyroActivationFromName(const std::string& name);
const char* GyroTurnName(TGyroTurn turn);
std::optional<TGyroTurn> GyroTurnFromName(const std::string& name);

// A code whose device the target drives (a pad's right stick, a joystick axis), so the device is
// made as for a binding; codes::None for the pointer and for no target.
AssignmentCode GyroTargetCode(TGyroTarget target);

// What one pass gets from the model.
struct TMotionOutput {
  // Exact pointer motion in pixels for this report (gyro and trackpad), +y down.
  float PointerX = 0, PointerY = 0;
  // Stick deflection for the stick and axis targets, +y up, each within -1..1; only when
  // StickActive (a stick target is chosen).
  float StickX = 0, StickY = 0;
  bool StickActive = false;
  // The left button: pressed before this pass's pointer motion, released after it.
  bool ButtonDown = false, ButtonUp = false;
};

class TGamePadMotion {
 public:
  using TTime = std::chrono::steady_clock::time_point;
  // A touch this short that moves less than TapSlop is a tap (a click).
  static constexpr std::chrono::milliseconds TapTime{200};
  // A touch that starts this soon after a tap holds the left button until the finger lifts.
  static constexpr std::chrono::milliseconds TapDragGap{250};
  static constexpr float TapSlop = 12.0f;  // GamePad pixels from where the touch began
  // Report interval assumed until two reports were seen (the page's own rate).
  static constexpr double FirstIntervalMs = 10.0;

  const TMotionSettings& Settings() const { return Current; }
  // New settings: toggled aiming and a touch in progress start over; a held button is let go in
  // the next pass. Then OnConfigure, which makes the target's device.
  void Configure(const TMotionSettings& settings);
  std::function<void(const TMotionSettings&)> OnConfigure;
  // Taken by Configure: the passes use the model on another thread.
  void SetPassLock(TPassLock* lock) { Passes = lock; }

  // One pass. report: the GamePad's report counter, which tells a new report (motion is per
  // report) from a pass for another controller, comes from the pad. regions: the enabled ones take precedence over
  // the trackpad; may be null.
  TMotionOutput Update(TTime now, const TWiiUGamePad& pad, const TScreenRegions* regions);

  // The program ends or the output goes away: forgets the touch. True when the left button was
  // held and must be let go.
  bool Release();

  // The gyro rate of the last report as the target sees it, in degrees a second (+x right,
  // +y down, after the turn axis and inverts, before the dead band): for setting the sensitivity.
  float RateX() const { return LastRateX; }
  float RateY() const { return LastRateY; }

 private:
  bool ActivationHeld(const TWiiUGamePad& pad);
  void Aim(const TWiiUGamePad& pad, bool newReport, TMotionOutput& out);
  bool OnTrackpad(const TWiiUGamePad& pad, const TScreenRegions* regions) const;
  void Touch(TTime now, const TWiiUGamePad& pad, const TScreenRegions* regions, TMotionOutput& out);

  TMotionSettings Current;
  TPassLock* Passes = nullptr;
  // The activation control, looked up by name once per settings and pad (ControlPad null: not
  // yet; Control null: no such control).
  TGameControl* Control = nullptr;
  const TWiiUGamePad* ControlPad = nullptr;
  bool ControlWasHeld = false;
  bool Toggled = false;
  float LastRateX = 0, LastRateY = 0;

  // The report counter at the last pass, and the interval between reports.
  uint32_t LastReport = 0;
  TIntervalMeter Meter{FirstIntervalMs};

  // The trackpad.
  bool Contact = false;        // a finger is down outside the regions
  bool ContactMoved = false;   // it went further than TapSlop
  bool ButtonHeld = false;     // tap and drag: the left button is down
  bool ReleasePending = false;  // let go of the button in the next pass
  TTime ContactStart{};
  float StartX = 0, StartY = 0, LastX = 0, LastY = 0;
  bool LastValidX = false, LastValidY = false;
  // The point reported while no finger was down, and whether a touch still reports it.
  int32_t IdleX = 0, IdleY = 0;
  bool HaveIdle = false, AwaitingPoint = false;
  std::optional<TTime> LastTap;
};

}  // namespace kestrova
