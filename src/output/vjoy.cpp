#include "output/vjoy.h"

#include <cmath>
#include <stdexcept>

namespace kestrova {

namespace {
constexpr uint32_t kDeviceCount = 16;
constexpr uint32_t kFirstAxisUsage = 0x30;  // HID usage of X; the other axes follow in order
}  // namespace

// Takes the first device that is free and can also be acquired; a failed acquire moves on to the
// next number. Device stays 0 when none could be taken, which Ready and PlugIn test.
TVJoy::TVJoy(std::unique_ptr<IVJoyApi> api) : Api(std::move(api)) {
  if (!Api) return;
  EnabledFlag = Api->vJoyEnabled();
  if (!EnabledFlag) return;
  for (uint32_t id = 1; id <= kDeviceCount; ++id) {
    const int status = Api->GetVJDStatus(id);
    if (id == 1) DeviceOneStatus = status;
    if (status == VJoyFree && Api->AcquireVJD(id)) {
      Device = id;
      Api->DeviceAcquired(id);
      Api->ResetAll();
      return;
    }
  }
}

TVJoy::~TVJoy() {
  if (Api) Api->RelinquishVJD(Device);
}

bool TVJoy::PlugIn() { return Api && Device != 0 && Api->PlugIn(); }

int TVJoy::ButtonCount() { return Api ? Api->GetVJDButtonNumber(Device) : 0; }
int TVJoy::DiscreteHatCount() { return Api ? Api->GetVJDDiscPovNumber(Device) : 0; }
int TVJoy::ContinuousHatCount() { return Api ? Api->GetVJDContPovNumber(Device) : 0; }
bool TVJoy::AxisExists(uint32_t usage) { return Api && Api->GetVJDAxisExist(Device, usage); }

// Writes the caller's limits only after both reads succeed, so a failure leaves them as they were.
bool TVJoy::AxisRange(uint32_t usage, int32_t& minimum, int32_t& maximum) {
  if (!Api) return false;
  int32_t low = 0;
  int32_t high = 0;
  if (!Api->GetVJDAxisMin(Device, usage, &low)) return false;
  if (!Api->GetVJDAxisMax(Device, usage, &high)) return false;
  minimum = low;
  maximum = high;
  return true;
}

void TVJoy::SetButton(bool pressed, uint32_t code) {
  if (!Api) throw std::runtime_error("The SetBtn function address was not retrieved properly from the vJoy DLL!");
  const uint32_t button = code & 0xFF;
  if (button >= 1 && button <= TJoystickFrame::ButtonCount) Frame.Buttons.set(button - 1, pressed);
}

void TVJoy::SetAxisValue(int32_t value, uint32_t usage) {
  if (Api && usage >= kFirstAxisUsage && usage < kFirstAxisUsage + TJoystickFrame::AxisCount)
    Frame.Axes[usage - kFirstAxisUsage] = value;
}

THatDirection DiscreteHatDirection(uint8_t directions) {
  if (directions & 1) return THatDirection::N;
  if (directions & 2) return THatDirection::E;
  if (directions & 4) return THatDirection::S;
  if (directions & 8) return THatDirection::W;
  return THatDirection::Centred;
}

std::optional<THatDirection> ContinuousHatDirection(uint8_t directions) {
  switch (directions & 0x0F) {
    case 0: return THatDirection::Centred;
    case 1: return THatDirection::N;
    case 1 | 2: return THatDirection::NE;
    case 2: return THatDirection::E;
    case 2 | 4: return THatDirection::SE;
    case 4: return THatDirection::S;
    case 4 | 8: return THatDirection::SW;
    case 8: return THatDirection::W;
    case 1 | 8: return THatDirection::NW;
    default: return std::nullopt;  // opposite directions: leave the hat as it is
  }
}

void TVJoy::SetDiscreteHat(uint8_t directions, uint8_t hat) {
  if (Api && hat >= 1 && hat <= TJoystickFrame::HatCount)
    Frame.Hats[hat - 1] = TJoystickHat{DiscreteHatDirection(directions), true};
}

void TVJoy::SetContinuousHat(uint8_t directions, uint8_t hat) {
  if (!Api || hat < 1 || hat > TJoystickFrame::HatCount) return;
  if (auto direction = ContinuousHatDirection(directions)) Frame.Hats[hat - 1] = TJoystickHat{*direction, false};
}

void TVJoy::SendReport() {
  if (!Api) return;
  Api->Update(Device, Frame);
  Frame.Axes = {};
  Frame.Hats = {};
}

// For a range of 0 to 32767, half is 16383.5: sum -1 gives 0, sum 0 gives 16384 and sum 1 gives
// 32767.
int32_t ScaleAxis(float sum, const TAxisRange& range) {
  if (range.Minimum >= range.Maximum) return 0;
  const float half = static_cast<float>(static_cast<int64_t>(range.Maximum) - range.Minimum) * 0.5f;
  const float value = std::round((sum + 1.0f) * half + static_cast<float>(range.Minimum));
  // Sums of several controls are not clamped; keep the conversion defined.
  if (!(value > -2147483648.0f)) return INT32_MIN;
  // INT32_MAX has no exact float and rounds to 2147483648, so equality has to be caught as well.
  if (value >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace kestrova
