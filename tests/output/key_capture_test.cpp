#include "output/key_capture.h"

#include <gtest/gtest.h>

#include "output/assignment_code.h"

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

}  // namespace
}  // namespace kestrova
