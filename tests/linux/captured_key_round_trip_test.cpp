// The capture's evdev -> keyboard code table and the output's keyboard code -> evdev table must
// agree: a key pressed during the capture is the key the output presses.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "mapping/key_capture.h"
#include "output/linux/evdev_keys.h"

namespace kestrova {
namespace {

TEST(CapturedKeyRoundTripTest, EveryOutputKeyIsCapturedAsItself) {
  for (uint16_t evdev : EvdevKeyCodes()) {
    const AssignmentCode code = CapturedEvdevKey(evdev);
    if (code == 0) continue;  // keys only the output side names (e.g. SysRq as Alt+Print Screen)
    EXPECT_EQ(EvdevKeyOf(code), evdev) << "evdev " << evdev << " code " << std::hex << code;
  }
}

TEST(CapturedKeyRoundTripTest, EveryCapturedCodeHasAnOutputKey) {
  for (uint16_t evdev = 1; evdev < 256; ++evdev) {
    const AssignmentCode code = CapturedEvdevKey(evdev);
    if (code == 0) continue;
    // Zenkaku/Hankaku is the key left of 1; Windows and the output know it as that key.
    const uint16_t expected = evdev == KEY_ZENKAKUHANKAKU ? KEY_GRAVE : evdev;
    EXPECT_EQ(EvdevKeyOf(code), expected) << "evdev " << evdev;
  }
}

}  // namespace
}  // namespace kestrova
