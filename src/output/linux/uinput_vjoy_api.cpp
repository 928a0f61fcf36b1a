#include "output/linux/uinput_vjoy_api.h"

#include <linux/input.h>

#include <stdexcept>

namespace kestrova {

namespace {

// vJoy's axis i (HID usage 0x30 + i) is evdev ABS_X + i: X, Y, Z, Rx, Ry, Rz, throttle, rudder.
static_assert(ABS_X == 0 && ABS_RUDDER == 7);

}  // namespace

uint16_t TUinputVJoyApi::ButtonKey(int button) {
  // SDL numbers a joystick's keys from BTN_JOYSTICK up to KEY_MAX - 1, then from 0 (joydev does
  // the same from BTN_MISC): the ranges are taken in that order, so that button n is SDL's n - 1.
  // KEY_MAX itself is never reported. Left out: mouse (0x110) and digitizer (0x140) codes, which
  // make the device a mouse or a tablet, and keyboard keys, which make it a keyboard to udev.
  if (button <= 32) return static_cast<uint16_t>(BTN_JOYSTICK + button - 1);           // 0x120..0x13f
  if (button <= 48) return static_cast<uint16_t>(0x150 + button - 33);                // 0x150..0x15f
  if (button == 49) return 0x224;  // unnamed, between the d-pad buttons and the next keys
  if (button <= 112) return static_cast<uint16_t>(BTN_TRIGGER_HAPPY1 + button - 50);  // 0x2c0..0x2fe
  return static_cast<uint16_t>(BTN_MISC + button - 113);                              // 0x100..0x10f
}

TEvdevDeviceSpec TUinputVJoyApi::DeviceSpec() {
  TEvdevDeviceSpec spec;
  spec.Name = "Kestrova virtual joystick";
  spec.BusType = BUS_VIRTUAL;
  spec.Vendor = 0x1234;
  spec.Product = 0xBEAD;  // the product number vJoy devices report
  spec.Version = 1;
  for (int button = 1; button <= ButtonCount; ++button) spec.Keys.push_back(ButtonKey(button));
  for (int axis = 0; axis < AxisCount; ++axis)
    spec.Axes.push_back({static_cast<uint16_t>(ABS_X + axis), 0, AxisMaximum, 0, 0, AxisCentre});
  for (int hat = 0; hat < HatCount * 2; ++hat) spec.Axes.push_back({static_cast<uint16_t>(ABS_HAT0X + hat), -1, 1, 0, 0, 0});
  return spec;
}

TUinputVJoyApi::TUinputVJoyApi(TEvdevSinkFactory makeSink) : MakeSink(std::move(makeSink)) {
  Axes.fill(AxisCentre);  // where DeviceSpec lets the axes rest
  // Every button, axis and hat axis may change in one update, and the SYN_REPORT ends it.
  Pending.reserve(ButtonCount + AxisCount + HatCount * 2 + 1);
}

bool TUinputVJoyApi::PlugIn() {
  if (!Sink && !PlugFailed) {
    // A joystick that cannot be made is unavailable, which is how its users hear of it.
    try {
      Sink = MakeSink(DeviceSpec());
    } catch (const std::runtime_error&) {
    }
    PlugFailed = !Sink;
  }
  return Sink != nullptr;
}

TUinputVJoyApi::~TUinputVJoyApi() = default;

void TUinputVJoyApi::RelinquishVJD(uint32_t device) {
  if (!Known(device)) return;
  TFixedVJoyApi::RelinquishVJD(device);
  ResetAll();
}

bool TUinputVJoyApi::ResetAll() {
  // Neutral: buttons up, axes at the centre, hats centred.
  SetButtons({});
  for (int axis = 0; axis < AxisCount; ++axis)
    Change(EV_ABS, static_cast<uint16_t>(ABS_X + axis), AxisCentre, Axes[axis]);
  for (int hat = 0; hat < HatCount; ++hat) SetHat(hat, THatDirection::Centred);
  Write();
  return true;
}

void TUinputVJoyApi::Update(uint32_t device, const TJoystickFrame& frame) {
  if (!Known(device)) return;
  SetButtons(frame.Buttons);
  for (int axis = 0; axis < AxisCount; ++axis)
    if (frame.Axes[axis]) Change(EV_ABS, static_cast<uint16_t>(ABS_X + axis), *frame.Axes[axis], Axes[axis]);
  for (int hat = 0; hat < HatCount; ++hat)
    if (frame.Hats[hat]) SetHat(hat, frame.Hats[hat]->Direction);
  Write();
}

void TUinputVJoyApi::SetButtons(const std::bitset<ButtonCount>& held) {
  if (!Sink) return;
  const auto changed = held ^ Buttons;
  if (changed.none()) return;
  ForEachSet(changed, [&](size_t button) {
    Pending.push_back({EV_KEY, ButtonKey(static_cast<int>(button) + 1), held[button] ? 1 : 0});
  });
  Buttons = held;
}

void TUinputVJoyApi::SetHat(int hat, THatDirection direction) {
  const THatAxes axes = EvdevHat(direction);
  const int index = hat * 2;
  Change(EV_ABS, static_cast<uint16_t>(ABS_HAT0X + index), axes.X, Hats[index]);
  Change(EV_ABS, static_cast<uint16_t>(ABS_HAT0Y + index), axes.Y, Hats[index + 1]);
}

void TUinputVJoyApi::Change(uint16_t type, uint16_t code, int32_t value, int32_t& last) {
  if (!Sink || value == last) return;
  last = value;
  Pending.push_back({type, code, value});
}

void TUinputVJoyApi::Write() {
  if (Pending.empty()) return;
  Pending.push_back({EV_SYN, SYN_REPORT, 0});
  Sink->Write(Pending);
  Pending.clear();
}

}  // namespace kestrova
