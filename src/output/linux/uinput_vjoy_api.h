#pragma once
// The virtual joystick on Linux: one uinput joystick in the place of vJoy device 1, with the
// buttons, axes and hats TFixedVJoyApi answers for. The device is made when the first binding uses
// it (PlugIn); changes are collected and written as one frame per update (Flush).

#include <array>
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
  bool SetBtn(bool pressed, uint32_t device, uint8_t button) override;
  bool SetAxis(int32_t value, uint32_t device, uint32_t usage) override;
  bool SetDiscPov(int32_t value, uint32_t device, uint8_t hat) override;
  bool SetContPov(uint32_t value, uint32_t device, uint8_t hat) override;
  void Flush() override;

 private:
  void Change(uint16_t type, uint16_t code, int32_t value, int32_t& last);
  void SetHat(uint8_t hat, int32_t x, int32_t y);

  TEvdevSinkFactory MakeSink;
  std::unique_ptr<IEvdevSink> Sink;
  bool PlugFailed = false;
  std::array<int32_t, ButtonCount> Buttons{};
  std::array<int32_t, AxisCount> Axes{};
  std::array<int32_t, HatCount * 2> Hats{};
  std::vector<TEvdevEvent> Pending;
};

}  // namespace kestrova
