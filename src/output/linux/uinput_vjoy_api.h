#pragma once
// The virtual joystick on Linux: one uinput joystick in the place of vJoy device 1, with the
// buttons, axes and hats TFixedVJoyApi answers for. The device is made when the first binding uses
// it (PlugIn); each update's changes are written as one evdev frame.

#include <array>
#include <bitset>
#include <memory>
#include <vector>

#include "output/linux/evdev_sink.h"
#include "output/fixed_vjoy_api.h"

namespace kestrova {

class TUinputVJoyApi : public TFixedVJoyApi {
 public:
  static constexpr int32_t AxisCentre = 16384;

  // The joystick's evdev description (name, buttons, axes, hats).
  static TEvdevDeviceSpec DeviceSpec();
  // The evdev key code of vJoy button 1..128.
  static uint16_t ButtonKey(int button);

  // makeSink makes the device at PlugIn.
  explicit TUinputVJoyApi(TEvdevSinkFactory makeSink);
  ~TUinputVJoyApi() override;

  // Makes the device, at rest, once; false (now and later) when it cannot be made. Until then
  // every change is dropped and the joystick stays at rest.
  bool PlugIn() override;

  // Also puts the joystick back at rest.
  void RelinquishVJD(uint32_t device) override;
  bool ResetAll() override;
  // Writes what differs from what the device shows, in one frame; nothing when nothing does.
  void Update(uint32_t device, const TJoystickFrame& frame) override;

 private:
  void Change(uint16_t type, uint16_t code, int32_t value, int32_t& last);
  void SetButtons(const std::bitset<ButtonCount>& held);
  void SetHat(int hat, THatDirection direction);
  void Write();

  TEvdevSinkFactory MakeSink;
  std::unique_ptr<IEvdevSink> Sink;
  bool PlugFailed = false;
  std::bitset<ButtonCount> Buttons;  // what the device shows
  std::array<int32_t, AxisCount> Axes{};
  std::array<int32_t, HatCount * 2> Hats{};
  std::vector<TEvdevEvent> Pending;
};

}  // namespace kestrova
