/*
 * Copies a ready joystick's axis ranges and hat counts into a plain struct.
 */
#include "output/vjoy_layout.h"

#include <algorithm>

namespace kestrova {

TVJoyLayout ReadVJoyLayout(TVJoy& vjoy) {
  TVJoyLayout layout;
  if (!vjoy.Ready()) return layout;
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t usage = 0x30 + i;
    if (!vjoy.AxisExists(usage)) continue;
    TAxisRange& range = layout.AxisRanges[i];
    // A failed read leaves both limits alone, so the axis keeps 0..0 and ScaleAxis gives 0.
    vjoy.AxisRange(usage, range.Minimum, range.Maximum);
  }
  layout.DiscreteHatCount = std::clamp(vjoy.DiscreteHatCount(), 0, 4);
  layout.ContinuousHatCount = std::clamp(vjoy.ContinuousHatCount(), 0, 4);
  return layout;
}

}  // namespace kestrova
