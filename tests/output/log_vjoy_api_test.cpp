#include "output/log_vjoy_api.h"

#include <gtest/gtest.h>

#include "captured_log.h"

#include <cstdio>
#include <memory>
#include <string>

namespace kestrova {
namespace {

TEST(LogVJoyApiTest, AnswersLikeAFullDeviceOne) {
  TCapturedLog captured;
  TVJoy vjoy(std::make_unique<TLogVJoyApi>(captured.Log));
  EXPECT_TRUE(vjoy.Enabled());
  EXPECT_EQ(vjoy.DeviceId(), 1u);
  EXPECT_EQ(vjoy.ButtonCount(), 128);
  EXPECT_EQ(vjoy.DiscreteHatCount(), 0);
  EXPECT_EQ(vjoy.ContinuousHatCount(), 4);
  for (uint32_t usage = 0x30; usage <= 0x37; ++usage) {
    SCOPED_TRACE(usage);
    EXPECT_TRUE(vjoy.AxisExists(usage));
    // Both start at -1, a value the range does not contain, so the 0 checked below must have been
    // written by AxisRange.
    int32_t minimum = -1, maximum = -1;
    EXPECT_TRUE(vjoy.AxisRange(usage, minimum, maximum));
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 32767);
  }
  EXPECT_FALSE(vjoy.AxisExists(0x38));
  EXPECT_EQ(captured.Text(), "");  // questions are not output
}

TEST(LogVJoyApiTest, OnlyDeviceOneExistsAndIsTakenOnce) {
  TCapturedLog captured;
  TLogVJoyApi api(captured.Log);
  // The status numbers follow vJoy: 0 is owned by this caller, 1 is free and 3 is missing.
  EXPECT_EQ(api.GetVJDStatus(2), 3);
  EXPECT_FALSE(api.AcquireVJD(2));
  EXPECT_EQ(api.GetVJDButtonNumber(0), 0);
  EXPECT_EQ(api.GetVJDStatus(1), 1);
  EXPECT_TRUE(api.AcquireVJD(1));
  EXPECT_EQ(api.GetVJDStatus(1), 0);
  // A second acquire is refused even though the same object holds the device; RelinquishVJD has to
  // come first.
  EXPECT_FALSE(api.AcquireVJD(1));
  api.RelinquishVJD(1);
  EXPECT_EQ(api.GetVJDStatus(1), 1);
}

// As the uinput joystick, it is there only once something is bound to it.
TEST(LogVJoyApiTest, WritesNothingUntilPluggedIn) {
  TCapturedLog captured;
  TVJoy vjoy(std::make_unique<TLogVJoyApi>(captured.Log));
  for (int pass = 0; pass < 3; ++pass) {
    vjoy.SetButton(pass == 1, 0x1001);
    vjoy.SetAxisValue(16384, 0x30);
    vjoy.SetContinuousHat(1, 1);
    vjoy.SetDiscreteHat(0, 2);
    vjoy.SendReport();
  }
  EXPECT_EQ(captured.Text(), "");
  EXPECT_TRUE(vjoy.PlugIn());
  EXPECT_TRUE(vjoy.PlugIn());  // a second binding plugs nothing in
  vjoy.SetButton(true, 0x1003);
  vjoy.SendReport();
  EXPECT_EQ(captured.Text(),
            "{\"dev\":\"vjoy\",\"op\":\"PlugIn\"}\n"
            "{\"dev\":\"vjoy\",\"op\":\"SetButton\",\"pressed\":true,\"button\":3}\n");
}

TEST(LogVJoyApiTest, WritesEachUpdateInOneGo) {
  TCapturedLog captured;
  {
    TVJoy vjoy(std::make_unique<TLogVJoyApi>(captured.Log));
    ASSERT_TRUE(vjoy.PlugIn());
    vjoy.SetButton(true, 0x1001);
    vjoy.SetButton(true, 0x1080);
    vjoy.SetAxisValue(16384, 0x30);
    vjoy.SetAxisValue(-5, 0x37);
    vjoy.SetContinuousHat(3, 2);
    vjoy.SetContinuousHat(0, 4);
    vjoy.SetContinuousHat(5, 1);  // opposite directions: nothing
    vjoy.SetDiscreteHat(8, 1);
    EXPECT_EQ(captured.Text(), "{\"dev\":\"vjoy\",\"op\":\"PlugIn\"}\n") << "an update's lines are written when it ends";
    vjoy.SendReport();
    // A held button is written with every update, one let go once; axes and hats when set.
    vjoy.SetButton(false, 0x1080);
    vjoy.SetButton(false, 0x1002);  // never held: nothing to let go of
    vjoy.SendReport();
    vjoy.SendReport();
  }
  EXPECT_EQ(captured.Text(),
            "{\"dev\":\"vjoy\",\"op\":\"PlugIn\"}\n"
            "{\"dev\":\"vjoy\",\"op\":\"SetButton\",\"pressed\":true,\"button\":1}\n"
            "{\"dev\":\"vjoy\",\"op\":\"SetButton\",\"pressed\":true,\"button\":128}\n"
            "{\"dev\":\"vjoy\",\"op\":\"SetAxis\",\"usage\":48,\"value\":16384}\n"
            "{\"dev\":\"vjoy\",\"op\":\"SetAxis\",\"usage\":55,\"value\":-5}\n"
            "{\"dev\":\"vjoy\",\"op\":\"SetDiscreteHat\",\"hat\":1,\"direction\":\"W\"}\n"
            "{\"dev\":\"vjoy\",\"op\":\"SetContinuousHat\",\"hat\":2,\"direction\":\"NE\"}\n"
            "{\"dev\":\"vjoy\",\"op\":\"SetContinuousHat\",\"hat\":4,\"direction\":\"centred\"}\n"
            "{\"dev\":\"vjoy\",\"op\":\"SetButton\",\"pressed\":true,\"button\":1}\n"
            "{\"dev\":\"vjoy\",\"op\":\"SetButton\",\"pressed\":false,\"button\":128}\n"
            "{\"dev\":\"vjoy\",\"op\":\"SetButton\",\"pressed\":true,\"button\":1}\n");
}

}  // namespace
}  // namespace kestrova
