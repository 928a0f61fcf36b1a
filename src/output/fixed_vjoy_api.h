#pragma once
// The answers of a vJoy driver with one free device (number 1) configured with 128 buttons, the 8
// axes with range 0..32767 and 4 continuous hats: what the log and uinput joysticks offer, so every
// vJoy feature is available through them. Subclasses carry out the Set... calls.

#include "output/vjoy.h"

namespace kestrova {

class TFixedVJoyApi : public IVJoyApi {
 public:
  static constexpr int ButtonCount = 128;
  static constexpr int AxisCount = 8;
  static constexpr int HatCount = 4;
  static constexpr int32_t AxisMaximum = 32767;

  bool vJoyEnabled() override { return true; }
  int GetVJDStatus(uint32_t device) override;
  bool AcquireVJD(uint32_t device) override;
  void RelinquishVJD(uint32_t device) override;
  int GetVJDButtonNumber(uint32_t device) override;
  int GetVJDDiscPovNumber(uint32_t) override { return 0; }
  int GetVJDContPovNumber(uint32_t device) override;
  bool GetVJDAxisExist(uint32_t device, uint32_t usage) override;
  bool GetVJDAxisMin(uint32_t device, uint32_t usage, int32_t* value) override;
  bool GetVJDAxisMax(uint32_t device, uint32_t usage, int32_t* value) override;

 protected:
  static constexpr uint32_t FirstAxisUsage = 0x30;  // HID usage of X; the axes follow in order
  static bool Known(uint32_t device) { return device == 1; }

 private:
  bool Acquired = false;
};

}  // namespace kestrova
