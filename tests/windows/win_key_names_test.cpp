/*
 * Checks that key names come from the US layout while the user's own layout stays active, and that
 * AssignmentName takes them up once SetKeyNames has installed them.
 */
#include "mapping/windows/win_key_names.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(WinKeyNamesTest, NamesComeFromTheUsLayout) {
  TWinKeyNames names;
  ASSERT_NE(names.Layout(), nullptr);
  EXPECT_EQ(LOWORD(reinterpret_cast<uintptr_t>(names.Layout())), 0x0409);
  // Bits 16 to 23 hold the scan code and bit 24 the extended flag, so 0x01480000 below is extended
  // scan 0x48.
  EXPECT_EQ(names.KeyName(0x001E0000), "A");
  EXPECT_EQ(names.KeyName(0x00390000), "Space");
  EXPECT_FALSE(names.KeyName(0x01480000).empty());  // Up arrow, extended
  EXPECT_EQ(names.KeyName(0x00000000), "");
}

TEST(WinKeyNamesTest, TheUsersLayoutStaysActive) {
  HKL before = GetKeyboardLayout(0);
  {
    TWinKeyNames names;
    EXPECT_EQ(GetKeyboardLayout(0), before);
    names.KeyName(0x001E0000);
    EXPECT_EQ(GetKeyboardLayout(0), before);
  }
  EXPECT_EQ(GetKeyboardLayout(0), before);
}

TEST(WinKeyNamesTest, AssignmentNamesUseTheSystemNamesOnceInstalled) {
  SetKeyNames(std::make_shared<TWinKeyNames>());
  EXPECT_EQ(AssignmentName(0x001E0000), "A");
  EXPECT_EQ(AssignmentName(0x1003), "Button 3");  // fixed names stay
  SetKeyNames(nullptr);
}

}  // namespace
}  // namespace kestrova
