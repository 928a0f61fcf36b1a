#include "mapping/key_capture.h"

#include <gtest/gtest.h>

#include "mapping/assignment_code.h"

namespace kestrova {
namespace {

TEST(KeyCaptureTest, MouseButtonsAreClicksOneToFive) {
  const struct {
    int Button;
    AssignmentCode Code;
  } cases[] = {{1, 0x02010000}, {2, 0x02020000}, {3, 0x02030000}, {4, 0x02040000},
               {5, 0x02050000}, {0, 0},          {6, 0}};
  for (const auto& c : cases) EXPECT_EQ(CapturedMouseButton(c.Button), c.Code) << c.Button;
  EXPECT_EQ(AssignmentName(CapturedMouseButton(5)), "Click 5");
}

TEST(KeyCaptureTest, WheelDirectionsAndZeroDeltaCountsAsDownOrLeft) {
  const struct {
    bool Horizontal;
    int Delta;
    AssignmentCode Code;
    const char* Name;
  } cases[] = {{false, 120, 0x02060000, "Scroll Up"},    {false, -120, 0x02070000, "Scroll Down"},
               {false, 0, 0x02070000, "Scroll Down"},    {true, 120, 0x02080000, "Scroll Right"},
               {true, -15, 0x02090000, "Scroll Left"},   {true, 0, 0x02090000, "Scroll Left"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CapturedWheel(c.Horizontal, c.Delta), c.Code) << c.Delta;
    EXPECT_EQ(AssignmentName(CapturedWheel(c.Horizontal, c.Delta)), c.Name);
  }
}

TEST(KeyCaptureTest, EvdevKeysGiveScanCodesWithTheExtendedBit) {
  const struct {
    uint16_t Evdev;
    AssignmentCode Code;
  } cases[] = {
      {30, 0x001E0000},   // A
      {1, 0x00010000},    // Escape: captured like any key
      {103, 0x01480000},  // Up arrow (E0)
      {69, 0x01450000},   // Num Lock: 0x45 with bit 24
      {119, 0x00450000},  // Pause
      {29, 0x001D0000},   // left Ctrl
      {97, 0x011D0000},   // right Ctrl (E0)
      {42, 0x002A0000},   // left Shift
      {54, 0x00360000},   // right Shift (no E0 on Windows either)
      {96, 0x011C0000},   // keypad Enter
      {28, 0x001C0000},   // Enter
      {88, 0x00580000},   // F12
      {125, 0x015B0000},  // left Windows key
      {183, 0x00640000},  // F13
      {194, 0x00760000},  // F24
      {115, 0x01300000},  // Volume Up (E0)
      {164, 0x01220000},  // Play/Pause (E0)
      {117, 0x00590000},  // keypad =
      {89, 0x00730000},   // Ro
      {124, 0x007D0000},  // Yen
      {85, 0x00290000},   // Zenkaku/Hankaku: the key left of 1
      {122, 0x00720000},  // Hangul
      {0, 0},             // no key
      {240, 0},           // a key without a scan code
      {1000, 0},          // out of range
  };
  for (const auto& c : cases) EXPECT_EQ(CapturedEvdevKey(c.Evdev), c.Code) << c.Evdev;
}

TEST(KeyCaptureTest, X11KeycodesAreEvdevPlusEight) {
  EXPECT_EQ(EvdevKeyOfX11Keycode(38), 30);  // the A key
  EXPECT_EQ(EvdevKeyOfX11Keycode(8), 0);
  EXPECT_EQ(EvdevKeyOfX11Keycode(3), 0);
  EXPECT_EQ(AssignmentName(CapturedEvdevKey(EvdevKeyOfX11Keycode(38))), "A");
  EXPECT_EQ(AssignmentName(CapturedEvdevKey(EvdevKeyOfX11Keycode(111))), "Up");
}

// A US keyboard's MapVirtualKey, as far as the rules below ask it.
uint16_t UsScanOfVirtualKey(uint16_t vk) {
  switch (vk) {
    case raw_input::VkNumLock: return 0x45;
    case 0xA0: return 0x2A;  // left Shift
    case 0xA1: return 0x36;  // right Shift
    case 0x2C: return 0x54;  // Print Screen as the system maps it (Alt+SysRq)
    default: return 0;
  }
}
uint16_t UsLeftOrRightShift(uint16_t makeCode) { return makeCode == 0x36 ? 0xA1 : 0xA0; }
constexpr TKeyMapping kUs{UsScanOfVirtualKey, UsLeftOrRightShift};

TEST(KeyCaptureTest, RawKeyboardRecords) {
  using namespace raw_input;
  const struct {
    uint16_t MakeCode, Flags, VirtualKey;
    AssignmentCode Code;
    const char* Name;
  } cases[] = {
      {0x1E, 0, 0x41, 0x001E0000, "A"},
      {0x1E, 1 /* key up */, 0x41, 0x001E0000, "A"},  // a release ends the capture too
      {0x48, KeyE0, 0x26, 0x01480000, "Up"},
      {0x1D, 0, 0x11, 0x001D0000, "Ctrl"},
      {0x1D, KeyE0, 0x11, 0x011D0000, "Right Ctrl"},
      {0x45, 0, VkNumLock, 0x01450000, "Num Lock"},
      {0x1D, KeyE1, VkPause, 0x00450000, "Pause"},
      {0x2A, 0, VkShift, 0x002A0000, "Shift"},
      {0x36, 0, VkShift, 0x00360000, "Right Shift"},
      {0x01, 0, 0x1B, 0x00010000, "Esc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CapturedRawKey(c.MakeCode, c.Flags, c.VirtualKey, kUs), c.Code) << c.Name;
    EXPECT_EQ(AssignmentName(c.Code), c.Name);
  }
  // A record without a key of its own (the fake Shift around some E0 keys) gives nothing.
  EXPECT_EQ(CapturedRawKey(0x2A, KeyE0, VkNone, kUs), codes::None);
}

TEST(KeyCaptureTest, RawMouseRecordsTakeTheFirstRuleThatMatches) {
  using namespace raw_input;
  const struct {
    uint16_t Flags, Data;
    AssignmentCode Code;
  } cases[] = {
      {LeftDown, 0, 0x02010000},
      {RightDown, 0, 0x02020000},
      {MiddleDown, 0, 0x02030000},
      {Button4Down, 0, 0x02040000},
      {Button5Down, 0, 0x02050000},
      {Wheel, 120, 0x02060000},
      {Wheel, static_cast<uint16_t>(-120), 0x02070000},
      {Wheel, 0, 0x02070000},  // no delta counts as down
      {HorizontalWheel, 120, 0x02080000},
      {HorizontalWheel, static_cast<uint16_t>(-240), 0x02090000},
      {LeftDown | Wheel, 120, 0x02010000},
      {0x0002 /* left up */, 0, 0},
      {0, 0, 0},  // a move
  };
  for (const auto& c : cases) EXPECT_EQ(CapturedRawMouse(c.Flags, c.Data), c.Code) << c.Flags << " " << c.Data;
}

}  // namespace
}  // namespace kestrova
