#include "output/device_factory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

#include "../output/captured_log.h"

namespace kestrova {
namespace {

bool HasUinput() { return access("/dev/uinput", W_OK) == 0; }

TEST(DeviceFactoryTest, AutoFallsBackToTheLogWhenTheOutputIsALog) {
  if (HasUinput()) GTEST_SKIP() << "this machine has /dev/uinput";
  TCapturedLog captured;
  std::string vjoyBackend, padBackend;
  auto vjoy = CreateVJoy("auto", captured.Log, &vjoyBackend);
  auto pads = CreateViGEmApi("auto", captured.Log, &padBackend);
  EXPECT_EQ(vjoyBackend, "log");
  EXPECT_EQ(padBackend, "log");
  EXPECT_EQ(vjoy->DeviceId(), 1u);
  EXPECT_TRUE(vjoy->PlugIn());
  vjoy->SetButton(true, 0x1002);
  vjoy->SendReport();  // the end of the update
  TXboxController xbox(pads);
  EXPECT_TRUE(xbox.Available());
  EXPECT_TRUE(xbox.PlugIn());
  xbox.SendReport();
  EXPECT_EQ(captured.Text(),
            "{\"dev\":\"vjoy\",\"op\":\"PlugIn\"}\n"
            "{\"dev\":\"vjoy\",\"op\":\"SetButton\",\"pressed\":true,\"button\":2}\n"
            "{\"dev\":\"xbox\",\"op\":\"PlugIn\"}\n"
            "{\"dev\":\"xbox\",\"op\":\"SendReport\",\"buttons\":[],\"lt\":0,\"rt\":0,\"lx\":0,\"ly\":0,\"rx\":0,\"ry\":0}\n");
}

TEST(DeviceFactoryTest, AutoWithoutUinputOrLogHasNoDevices) {
  if (HasUinput()) GTEST_SKIP() << "this machine has /dev/uinput";
  std::string vjoyBackend, padBackend;
  auto vjoy = CreateVJoy("auto", nullptr, &vjoyBackend);
  EXPECT_FALSE(vjoy->Loaded());
  EXPECT_EQ(CreateViGEmApi("auto", nullptr, &padBackend), nullptr);
  EXPECT_EQ(vjoyBackend, "none");
  EXPECT_EQ(padBackend, "none");
}

TEST(DeviceFactoryTest, AskingForUinputWithoutItIsAnError) {
  if (HasUinput()) GTEST_SKIP() << "this machine has /dev/uinput";
  EXPECT_THROW(CreateVJoyApi("uinput", nullptr), std::runtime_error);
  EXPECT_THROW(CreateViGEmApi("uinput", nullptr), std::runtime_error);
}

TEST(DeviceFactoryTest, ExplicitKinds) {
  TCapturedLog captured;
  std::string backend;
  EXPECT_NE(CreateVJoyApi("log", captured.Log, &backend), nullptr);
  EXPECT_EQ(backend, "log");
  EXPECT_NE(CreateViGEmApi("log", nullptr, &backend), nullptr);  // standard output
  EXPECT_EQ(backend, "log");
  EXPECT_EQ(CreateVJoyApi("none", captured.Log, &backend), nullptr);
  EXPECT_EQ(backend, "none");
  EXPECT_EQ(CreateViGEmApi("none", captured.Log), nullptr);
  try {
    CreateVJoyApi("vjoy", nullptr);
    FAIL() << "an unknown kind must throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unknown virtual joystick backend \"vjoy\" (expected auto, uinput, log or none)");
  }
  EXPECT_THROW(CreateViGEmApi("", nullptr), std::runtime_error);
}

}  // namespace
}  // namespace kestrova
