/*
 * Feeds one virtual joystick through whatever backend implements IVJoyApi. Construction claims a
 * device and stores its number, which the device queries and the button, axis and hat writes then
 * pass to the backend. The scaling and hat functions keep no state and turn a control sum or a
 * direction set into the number the driver takes. Without a backend the queries answer 0 or false
 * and the writes do nothing, except SetButton, which throws.
 */
#include "output/vjoy.h"

#include <cmath>
#include <stdexcept>

namespace kestrova {

namespace {
constexpr uint32_t kDeviceCount = 16;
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
  Api->SetBtn(pressed, Device, static_cast<uint8_t>(code & 0xFF));
}

void TVJoy::SetAxisValue(int32_t value, uint32_t usage) {
  if (Api) Api->SetAxis(value, Device, usage);
}

// The first matching bit wins, so N with E (1 | 2) gives 0, the value for N.
int32_t DiscreteHatValue(uint8_t directions) {
  if (directions & 1) return 0;
  if (directions & 2) return 1;
  if (directions & 4) return 2;
  if (directions & 8) return 3;
  return -1;
}

std::optional<uint32_t> ContinuousHatValue(uint8_t directions) {
  switch (directions & 0x0F) {
    case 0: return 0xFFFFFFFFu;
    case 1: return 0;        // N
    case 1 | 2: return 4500;  // NE
    case 2: return 9000;     // E
    case 2 | 4: return 13500;  // SE
    case 4: return 18000;    // S
    case 4 | 8: return 22500;  // SW
    case 8: return 27000;    // W
    case 1 | 8: return 31500;  // NW
    default: return std::nullopt;  // opposite directions: leave the hat as it is
  }
}

void TVJoy::SetDiscreteHat(uint8_t directions, uint8_t hat) {
  if (Api) Api->SetDiscPov(DiscreteHatValue(directions), Device, hat);
}

void TVJoy::SetContinuousHat(uint8_t directions, uint8_t hat) {
  if (!Api) return;
  // Tests whether there is a value, not whether it is nonzero: north is 0 and must still be sent.
  if (auto value = ContinuousHatValue(directions)) Api->SetContPov(*value, Device, hat);
}

void TVJoy::Flush() {
  if (Api) Api->Flush();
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
