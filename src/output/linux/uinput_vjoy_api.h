#pragma once
// The virtual joystick on Linux: one uinput joystick in the place of vJoy device 1, with the
// buttons, axes and hats TFixedVJoyApi answers for. Changes are collected and written as one frame per update (Flush).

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

  // Null when the device cannot be made (no /dev/uinput): vJoy is then absent.
  static std::unique_ptr<TUinputVJoyApi> Create(const TEvdevSinkFactory& makeSink);
  explicit TUinputVJoyApi(std::unique_ptr<IEvdevSink> sink);
  ~TUinputVJoyApi() override;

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

  std::unique_ptr<IEvdevSink> Sink;
  std::array<int32_t, ButtonCount> Buttons{};
  std::array<int32_t, AxisCount> Axes{};
  std::array<int32_t, HatCount * 2> Hats{};
  std::vector<TEvdevEvent> Pending;
};

}  // namespace kestrova
