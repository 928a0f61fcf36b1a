#pragma once
// What the update cycle needs to know about the vJoy device: the range of each of the 8 axes and
// how many hats of each kind it has (at most 4 each). Read once when the device is set up.

#include <array>

#include "output/vjoy.h"

namespace kestrova {

struct TVJoyLayout {
  // Axis i is HID usage 0x30 + i; a range stays 0..0 for an axis that does not exist or whose
  // range could not be read (such an axis is sent as 0).
  std::array<TAxisRange, 8> AxisRanges{};
  int DiscreteHatCount = 0;
  int ContinuousHatCount = 0;
};

// Asks the device; everything stays 0 when vJoy is not enabled.
TVJoyLayout ReadVJoyLayout(TVJoy& vjoy);

}  // namespace kestrova
