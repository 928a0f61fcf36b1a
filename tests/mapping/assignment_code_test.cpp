/*
 * Checks how an assignment code, the number a binding stores, is turned into an action, a display
 * name and a yes or no for turbo. The tests are tables of codes with expected results, chosen
 * around the edges and gaps of each code range. Classification and turbo depend on the code alone,
 * whereas names may also come from a key-name source installed for the whole process. A test that
 * replaces that source has to put the default back, or later name checks in the same run would
 * fail.
 */
#include "mapping/assignment_code.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "mapping/key_names.h"
#include "mapping/us_key_names.h"

namespace kestrova {
namespace {

using K = TActionKind;

// A code with the complete action expected for it, including the fields its kind leaves at 0.
struct ActionCase {
  AssignmentCode Code;
  TCodeAction Expected;
};

// Puts the code itself into the expected action, so each case also checks that classification
// hands it back unchanged. Index, sign and bit default to 0 for kinds that do not use them.
TCodeAction A(K kind, AssignmentCode code, uint8_t index = 0, int8_t sign = 0, uint8_t bit = 0) {
  return TCodeAction{kind, index, sign, bit, code};
}

// Ranges overlap, so the order of the checks decides. 0x10001001 has the vJoy button bit but lies
// in the layer and profile range, which wins, so it does nothing. 0x02011800 has both vJoy bits,
// which win over the mouse bits. A gap among the Xbox or DS4 codes falls through to Key, while a
// gap among vJoy axes and hats gives Nothing.
TEST(AssignmentCode, ActionTableFollowsTheOrderedTests) {
  // Axis codes go in plus and minus pairs: 0x1803 is 2 past 0x1801, so index 1 and sign +1. Hat
  // codes go in fours: 0x1825 is 5 past 0x1820, so hat index 1 and bit 1 shifted left by 1, which
  // is 2. Xbox and DS4 button indexes follow no such sum (0x2001 gives 11, 0x2011 gives 0), so a
  // change to their numbering has to be checked case by case.
  const ActionCase cases[] = {
      {0, A(K::Key, 0)},  // the service ignores key code 0
      {1, A(K::MouseMotion, 1, 0, +1)},
      {2, A(K::MouseMotion, 2, 0, -1)},
      {3, A(K::MouseMotion, 3, 1, +1)},
      {4, A(K::MouseMotion, 4, 1, -1)},
      {5, A(K::Key, 5)},
      {0x001E0000, A(K::Key, 0x001E0000)},
      {0x01480000, A(K::Key, 0x01480000)},
      {0x1001, A(K::VJoyButton, 0x1001)},
      {0x1080, A(K::VJoyButton, 0x1080)},
      {0x1081, A(K::VJoyButton, 0x1081)},  // beyond the table but still a vJoy button code
      {0x1000, A(K::VJoyButton, 0x1000)},
      {0x1801, A(K::VJoyAxis, 0x1801, 0, +1)},
      {0x1802, A(K::VJoyAxis, 0x1802, 0, -1)},
      {0x1803, A(K::VJoyAxis, 0x1803, 1, +1)},
      {0x1810, A(K::VJoyAxis, 0x1810, 7, -1)},
      {0x1800, A(K::Nothing, 0x1800)},
      {0x1811, A(K::Nothing, 0x1811)},
      {0x181F, A(K::Nothing, 0x181F)},
      {0x1830, A(K::Nothing, 0x1830)},
      {0x1820, A(K::VJoyHat, 0x1820, 0, 0, 1)},
      {0x1825, A(K::VJoyHat, 0x1825, 1, 0, 2)},
      {0x182A, A(K::VJoyHat, 0x182A, 2, 0, 4)},
      {0x182F, A(K::VJoyHat, 0x182F, 3, 0, 8)},
      {0x2001, A(K::XboxButton, 0x2001, 11)},
      {0x2007, A(K::XboxButton, 0x2007, 15)},
      {0x2008, A(K::XboxButton, 0x2008, 16)},
      {0x200D, A(K::XboxButton, 0x200D, 10)},
      {0x200E, A(K::Key, 0x200E)},  // gap: no Xbox touch pad
      {0x2010, A(K::Key, 0x2010)},
      {0x2011, A(K::XboxButton, 0x2011, 0)},
      {0x2014, A(K::XboxButton, 0x2014, 3)},
      {0x2015, A(K::Key, 0x2015)},
      {0x2021, A(K::XboxStick, 0x2021, 0, +1)},
      {0x2024, A(K::XboxStick, 0x2024, 1, -1)},
      {0x2028, A(K::XboxStick, 0x2028, 3, -1)},
      {0x2029, A(K::Key, 0x2029)},
      {0x4001, A(K::DS4Button, 0x4001, 12)},
      {0x400C, A(K::DS4Button, 0x400C, 4)},
      {0x400E, A(K::DS4Button, 0x400E, 17)},
      {0x4013, A(K::DS4Button, 0x4013, 2)},
      {0x4025, A(K::DS4Stick, 0x4025, 2, +1)},
      {0x400F, A(K::Key, 0x400F)},
      {0x02010000, A(K::MouseButton, 0x02010000, 1)},
      {0x02050000, A(K::MouseButton, 0x02050000, 5)},
      {0x02060000, A(K::MouseWheel, 0x02060000, 1)},
      {0x02090000, A(K::MouseWheel, 0x02090000, 4)},
      {0x020A0000, A(K::Key, 0x020A0000)},
      {0x02010001, A(K::Key, 0x02010001)},
      {0x02011800, A(K::Nothing, 0x02011800)},  // both vJoy bits win over everything
      // Layers and profiles, and the gaps of their range, which do nothing (never keys, never
      // vJoy codes whatever their low bits).
      {0x10010001, A(K::LayerHold, 0x10010001, 1)},
      {0x10010004, A(K::LayerHold, 0x10010004, 4)},
      {0x10020002, A(K::LayerToggle, 0x10020002, 2)},
      {0x10030001, A(K::ProfileStep, 0x10030001, 0, +1)},
      {0x10030002, A(K::ProfileStep, 0x10030002, 0, -1)},
      {0x10040001, A(K::ProfileSelect, 0x10040001, 1)},
      {0x10040010, A(K::ProfileSelect, 0x10040010, 16)},
      {0x10010000, A(K::Nothing, 0x10010000)},
      {0x10010005, A(K::Nothing, 0x10010005)},
      {0x10030003, A(K::Nothing, 0x10030003)},
      {0x10040011, A(K::Nothing, 0x10040011)},
      {0x10050001, A(K::Nothing, 0x10050001)},
      {0x10001001, A(K::Nothing, 0x10001001)},
      {0x10001801, A(K::Nothing, 0x10001801)},
      {0x10000000, A(K::Nothing, 0x10000000)},
      {0x11000001, A(K::Key, 0x11000001)},  // outside the range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << c.Code);
    TCodeAction got = ClassifyCode(c.Code);
    // The casts let a failure print both kinds as plain numbers.
    EXPECT_EQ(static_cast<int>(got.Kind), static_cast<int>(c.Expected.Kind));
    EXPECT_EQ(got.Index, c.Expected.Index);
    EXPECT_EQ(got.Sign, c.Expected.Sign);
    EXPECT_EQ(got.Bit, c.Expected.Bit);
    EXPECT_EQ(got.Code, c.Expected.Code);
  }
}

// The total is 97 + 128 + 26 = 251. The 26 are four layer holds, four layer toggles, two profile
// steps and sixteen profile selections. Adding a named action means changing these counts too.
TEST(AssignmentCode, NameTableHas97FixedEntries128ButtonsAnd26LayerAndProfileActions) {
  const auto& names = AssignmentNames();
  EXPECT_EQ(names.size(), 251u);
  size_t buttons = 0, console = 0;
  for (const auto& [code, name] : names) {
    if (code >= 0x1001 && code <= 0x1080) ++buttons;
    if (IsConsoleCode(code)) {
      ++console;
      // A name in the layer and profile range must belong to a code that does something, so a gap
      // such as 0x10010005 cannot get one unnoticed.
      EXPECT_TRUE(IsKnownConsoleCode(code)) << std::hex << code;
    }
  }
  EXPECT_EQ(buttons, 128u);
  EXPECT_EQ(console, 26u);
  // These checks rely on the table being sorted by code: its first entry is code 0 with an empty
  // name, its last is the selection of profile 16.
  EXPECT_EQ(names.begin()->first, 0u);
  EXPECT_EQ(names.begin()->second, "");
  EXPECT_EQ(names.rbegin()->first, 0x10040010u);
  // Every other code is below the range.
  EXPECT_EQ(std::prev(names.end(), 27)->first, 0x02090000u);
}

// Things that are pressed and let go take turbo: keys, mouse buttons and vJoy, Xbox and DS4
// buttons. Motion, wheel, axes, hats, sticks, layers and profiles do not. The kind alone does not
// settle it, since code 0 classifies as a key and yet takes none.
TEST(AssignmentCode, WhatTakesTurbo) {
  const std::pair<AssignmentCode, bool> cases[] = {
      {0x001E0000, true},  {0x01480000, true},  {0x02010000, true},  {0x02050000, true},
      {0x1001, true},      {0x2001, true},      {0x2014, true},      {0x400E, true},
      {0x200E, true},  // a gap acts as a key
      {0, false},          {1, false},          {4, false},          {0x02060000, false},
      {0x1801, false},     {0x1820, false},     {0x2021, false},     {0x4028, false},
      {0x1830, false},     {0x10010001, false}, {0x10020001, false}, {0x10030001, false},
      {0x10040001, false}, {0x10050001, false},
  };
  for (const auto& [code, takes] : cases) EXPECT_EQ(TakesTurbo(code), takes) << std::hex << code;
}

// A name is looked for in the fixed table, then in the key-name source, and failing both the code
// is written in decimal. For keys, bits 16 to 23 hold the scan code and bit 24 marks an extended
// key, which is all that separates Num Lock (0x01450000) from Pause (0x00450000).
TEST(AssignmentCode, DisplayNames) {
  const std::pair<AssignmentCode, const char*> cases[] = {
      {0, ""},
      {1, "Mouse X+"},
      {4, "Mouse Y-"},
      {0x1003, "Button 3"},
      {0x1080, "Button 128"},
      {0x1081, "4225"},  // no fixed name, no key name: decimal
      {0x200E, "8206"},
      {0x1801, "Axis X+"},
      {0x180E, "Slider 1-"},
      {0x1820, "Hat 1 N"},
      {0x182F, "Hat 4 W"},
      {0x2001, "Button A"},
      {0x200B, "Thumb Left"},
      {0x2014, "DPad Right"},
      {0x2021, "L Stick X+"},
      {0x2028, "R Stick Y-"},
      {0x4001, "Button Triangle"},
      {0x400E, "TouchPad"},
      {0x4026, "R Stick X-"},
      {0x02010000, "Click 1"},
      {0x02050000, "Click 5"},
      {0x02060000, "Scroll Up"},
      {0x02090000, "Scroll Left"},
      {0x001E0000, "A"},
      {0x01480000, "Up"},
      {0x004A0000, "Num -"},
      {0x01450000, "Num Lock"},
      {0x00450000, "Pause"},
      {0x02360000, "Shift"},  // bit 25: left or right does not matter
      {0x00E00000, "14680064"},
      {0x10010001, "Layer 1 (hold)"},
      {0x10010004, "Layer 4 (hold)"},
      {0x10020003, "Layer 3 (toggle)"},
      {0x10030001, "Next profile"},
      {0x10030002, "Previous profile"},
      {0x10040001, "Profile 1"},
      {0x10040010, "Profile 16"},
      {0x10040011, "268697617"},  // no such profile code: decimal, though its bits 16-23 are the 3 key
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(AssignmentName(code), name) << std::hex << code;
}

class TFixedKeyNames : public IKeyNames {
 public:
  // Knows a single code, one without a fixed name, so an answer of "Oddity" can only have come
  // from here. The empty string means that the source has no name.
  std::string KeyName(AssignmentCode code) const override { return code == 0x1081 ? "Oddity" : ""; }
};

TEST(AssignmentCode, KeyNameStepAsksTheInstalledSource) {
  SetKeyNames(std::make_shared<TFixedKeyNames>());
  EXPECT_EQ(AssignmentName(0x1081), "Oddity");
  EXPECT_EQ(AssignmentName(0x1003), "Button 3");  // fixed names come first
  // The installed source replaces the default one and is not merged with it: A loses its name and
  // shows as 30 * 65536 = 1966080.
  EXPECT_EQ(AssignmentName(0x001E0000), "1966080");
  // Null brings the default names back, as the next check confirms. Without this the fake would
  // stay installed for the tests that follow.
  SetKeyNames(nullptr);
  EXPECT_EQ(AssignmentName(0x001E0000), "A");
}

}  // namespace
}  // namespace kestrova
