#include "output/linux/uinput_vjoy_api.h"

#include <linux/input.h>

namespace kestrova {

namespace {

// Beyond this many pending events a frame goes out without waiting for the end of the update.
constexpr size_t kMaxPending = 512;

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
  Pending.reserve(64);
}

bool TUinputVJoyApi::PlugIn() {
  if (!Sink && !PlugFailed) {
    Sink = MakeSink(DeviceSpec());
    PlugFailed = !Sink;
  }
  return Sink != nullptr;
}

TUinputVJoyApi::~TUinputVJoyApi() { Flush(); }

void TUinputVJoyApi::RelinquishVJD(uint32_t device) {
  if (!Known(device)) return;
  TFixedVJoyApi::RelinquishVJD(device);
  ResetAll();
  Flush();
}

bool TUinputVJoyApi::ResetAll() {
  // Neutral: buttons up, axes at the centre, hats centred.
  for (int button = 0; button < ButtonCount; ++button) Change(EV_KEY, ButtonKey(button + 1), 0, Buttons[button]);
  for (int axis = 0; axis < AxisCount; ++axis)
    Change(EV_ABS, static_cast<uint16_t>(ABS_X + axis), AxisCentre, Axes[axis]);
  for (uint8_t hat = 1; hat <= HatCount; ++hat) SetHat(hat, 0, 0);
  return true;
}

bool TUinputVJoyApi::SetBtn(bool pressed, uint32_t device, uint8_t button) {
  if (!Known(device) || button < 1 || button > ButtonCount) return false;
  Change(EV_KEY, ButtonKey(button), pressed ? 1 : 0, Buttons[button - 1]);
  return true;
}

bool TUinputVJoyApi::SetAxis(int32_t value, uint32_t device, uint32_t usage) {
  if (!GetVJDAxisExist(device, usage)) return false;
  const uint32_t axis = usage - FirstAxisUsage;
  Change(EV_ABS, static_cast<uint16_t>(ABS_X + axis), value, Axes[axis]);
  return true;
}

bool TUinputVJoyApi::SetDiscPov(int32_t value, uint32_t device, uint8_t hat) {
  if (!Known(device) || hat < 1 || hat > HatCount) return false;
  static constexpr int32_t kX[4] = {0, 1, 0, -1}, kY[4] = {-1, 0, 1, 0};  // N, E, S, W
  if (value >= 0 && value <= 3)
    SetHat(hat, kX[value], kY[value]);
  else
    SetHat(hat, 0, 0);
  return true;
}

bool TUinputVJoyApi::SetContPov(uint32_t value, uint32_t device, uint8_t hat) {
  if (!Known(device) || hat < 1 || hat > HatCount) return false;
  if (value >= 36000) {  // 0xFFFFFFFF: centred
    SetHat(hat, 0, 0);
    return true;
  }
  // The nearest of the eight directions, clockwise from north.
  static constexpr int32_t kX[8] = {0, 1, 1, 1, 0, -1, -1, -1}, kY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  const uint32_t octant = ((value + 2250) / 4500) % 8;
  SetHat(hat, kX[octant], kY[octant]);
  return true;
}

void TUinputVJoyApi::SetHat(uint8_t hat, int32_t x, int32_t y) {
  const int index = (hat - 1) * 2;
  Change(EV_ABS, static_cast<uint16_t>(ABS_HAT0X + index), x, Hats[index]);
  Change(EV_ABS, static_cast<uint16_t>(ABS_HAT0Y + index), y, Hats[index + 1]);
}

void TUinputVJoyApi::Change(uint16_t type, uint16_t code, int32_t value, int32_t& last) {
  if (!Sink || value == last) return;
  last = value;
  Pending.push_back({type, code, value});
  if (Pending.size() >= kMaxPending) Flush();
}

void TUinputVJoyApi::Flush() {
  if (Pending.empty()) return;
  Pending.push_back({EV_SYN, SYN_REPORT, 0});
  Sink->Write(Pending);
  Pending.clear();
}

}  // namespace kestrova
