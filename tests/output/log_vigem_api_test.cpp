#include "output/log_vigem_api.h"

#include <gtest/gtest.h>

#include "captured_log.h"

#include <cstdio>
#include <memory>
#include <string>

namespace kestrova {
namespace {

TEST(LogViGEmApiTest, BothPadsPlugInAndLogEachReport) {
  TCapturedLog captured;
  auto api = std::make_shared<TLogViGEmApi>(captured.Log);
  {
    TXboxController xbox(api);
    TDualShockController ds4(api);
    ASSERT_TRUE(xbox.Available());
    ASSERT_TRUE(ds4.Available());
    ASSERT_TRUE(xbox.PlugIn());
    ASSERT_TRUE(ds4.PlugIn());

    xbox.SetButton(true, 11);  // A
    xbox.SetButton(true, 0);   // D-pad up
    xbox.SetButton(true, 15);  // left trigger
    xbox.SetStick(ScaleXboxStick(0.5f), 0);
    xbox.SetStick(ScaleXboxStick(-1.0f), 1);
    xbox.SetStick(ScaleXboxStick(1.0f), 2);
    EXPECT_TRUE(xbox.SendReport());

    ds4.SetButton(true, 0);   // up
    ds4.SetButton(true, 2);   // left
    ds4.SetButton(true, 14);  // cross
    ds4.SetButton(true, 16);  // PS
    ds4.SetStick(ScaleDS4Stick(0.5f), 0);
    ds4.SetStick(ScaleDS4Stick(-1.0f), 3);
    EXPECT_TRUE(ds4.SendReport());
    ds4.SetButton(false, 0);
    ds4.SetButton(false, 2);
    ds4.SetButton(true, 17);  // touchpad click
    EXPECT_TRUE(ds4.SendReport());
  }
  EXPECT_EQ(captured.Text(),
            "{\"dev\":\"xbox\",\"op\":\"PlugIn\"}\n"
            "{\"dev\":\"ds4\",\"op\":\"PlugIn\"}\n"
            "{\"dev\":\"xbox\",\"op\":\"SendReport\",\"buttons\":[\"DPadUp\",\"A\"],\"lt\":255,\"rt\":0,\"lx\":16384,"
            "\"ly\":-32767,\"rx\":32767,\"ry\":0}\n"
            "{\"dev\":\"ds4\",\"op\":\"SendReport\",\"lx\":192,\"ly\":128,\"rx\":128,\"ry\":0,\"dpad\":\"NW\","
            "\"buttons\":[\"Cross\",\"PS\"]}\n"
            "{\"dev\":\"ds4\",\"op\":\"SendReport\",\"lx\":192,\"ly\":128,\"rx\":128,\"ry\":0,\"dpad\":\"centred\","
            "\"buttons\":[\"Cross\",\"PS\",\"TouchpadClick\"]}\n");
}

// As the uinput pads, a pad is there only once something is bound to it, and each pad for itself.
TEST(LogViGEmApiTest, APadWritesNothingUntilPluggedIn) {
  TCapturedLog captured;
  auto api = std::make_shared<TLogViGEmApi>(captured.Log);
  TXboxController xbox(api);
  TDualShockController ds4(api);
  xbox.SetButton(true, 11);
  EXPECT_TRUE(xbox.SendReport());
  EXPECT_TRUE(ds4.SendReport());
  EXPECT_EQ(captured.Text(), "");

  EXPECT_TRUE(ds4.PlugIn());
  EXPECT_TRUE(ds4.PlugIn());
  EXPECT_TRUE(xbox.SendReport());
  EXPECT_TRUE(ds4.SendReport());
  EXPECT_EQ(captured.Text(),
            "{\"dev\":\"ds4\",\"op\":\"PlugIn\"}\n"
            "{\"dev\":\"ds4\",\"op\":\"SendReport\",\"lx\":128,\"ly\":128,\"rx\":128,\"ry\":128,"
            "\"dpad\":\"centred\",\"buttons\":[]}\n");
  EXPECT_FALSE(api->PlugIn(nullptr)) << "no such pad";
}

}  // namespace
}  // namespace kestrova
