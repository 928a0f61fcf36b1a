/*
 * Checks how a backend name and an optional log are turned into virtual joystick and pad devices.
 * The factory's results carry an API object, the name of the backend chosen and a note, and the
 * tests look at these together. Where a log backend is chosen, the devices are also driven, and
 * the captured text shows what reached it. The tests about a missing uinput skip themselves on a
 * machine where the device is writable, since the outcome would differ there.
 */
#include "output/device_factory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

#include "../output/captured_log.h"

namespace kestrova {
namespace {

// Asks for write access, not mere existence: a device node that this user may not write to counts
// as absent.
bool HasUinput() { return access("/dev/uinput", W_OK) == 0; }

TEST(DeviceFactoryTest, AutoFallsBackToTheLogWhenTheOutputIsALog) {
  if (HasUinput()) GTEST_SKIP() << "this machine has /dev/uinput";
  TCapturedLog captured;
  auto [vjoy, vjoyBackend, vjoyNote] = CreateVJoy("auto", captured.Log);
  auto [pads, padBackend, padNote] = CreateViGEmApi("auto", captured.Log);
  EXPECT_EQ(vjoyBackend, "log");
  EXPECT_EQ(padBackend, "log");
  EXPECT_EQ(vjoyNote, "");
  EXPECT_EQ(padNote, "");
  EXPECT_EQ(vjoy->DeviceId(), 1u);
  EXPECT_TRUE(vjoy->PlugIn());
  // 0x1002 is the code of joystick button 2, which is the number the log line below must show.
  vjoy->SetButton(true, 0x1002);
  vjoy->SendReport();  // the end of the update
  TXboxController xbox(pads);
  EXPECT_TRUE(xbox.Available());
  EXPECT_TRUE(xbox.PlugIn());
  xbox.SendReport();
  // Comparing the whole text checks the order of the lines and also that nothing else was written.
  // The pad report is neutral because no pad control was set.
  EXPECT_EQ(captured.Text(),
            "{\"dev\":\"vjoy\",\"op\":\"PlugIn\"}\n"
            "{\"dev\":\"vjoy\",\"op\":\"SetButton\",\"pressed\":true,\"button\":2}\n"
            "{\"dev\":\"xbox\",\"op\":\"PlugIn\"}\n"
            "{\"dev\":\"xbox\",\"op\":\"SendReport\",\"buttons\":[],\"lt\":0,\"rt\":0,\"lx\":0,\"ly\":0,\"rx\":0,\"ry\":0}\n");
}

TEST(DeviceFactoryTest, AutoWithoutUinputOrLogHasNoDevices) {
  if (HasUinput()) GTEST_SKIP() << "this machine has /dev/uinput";
  // With neither uinput nor a log, the joystick result still holds an object that can be asked
  // whether it is loaded, while the pad result holds a null pointer.
  auto vjoy = CreateVJoy("auto", nullptr);
  EXPECT_FALSE(vjoy.Api->Loaded());
  auto pads = CreateViGEmApi("auto", nullptr);
  EXPECT_EQ(pads.Api, nullptr);
  EXPECT_EQ(vjoy.Backend, "none");
  EXPECT_EQ(pads.Backend, "none");
}

TEST(DeviceFactoryTest, AskingForUinputWithoutItIsAnError) {
  if (HasUinput()) GTEST_SKIP() << "this machine has /dev/uinput";
  // An explicit request must fail loudly, unlike "auto", which settles for another backend or
  // none.
  EXPECT_THROW(CreateVJoyApi("uinput", nullptr), std::runtime_error);
  EXPECT_THROW(CreateViGEmApi("uinput", nullptr), std::runtime_error);
}

TEST(DeviceFactoryTest, ExplicitKinds) {
  TCapturedLog captured;
  auto logJoystick = CreateVJoyApi("log", captured.Log);
  EXPECT_NE(logJoystick.Api, nullptr);
  EXPECT_EQ(logJoystick.Backend, "log");
  auto logPads = CreateViGEmApi("log", nullptr);  // standard output
  EXPECT_NE(logPads.Api, nullptr);
  EXPECT_EQ(logPads.Backend, "log");
  // The log passed along must not matter: "none" wins over an available log.
  auto noJoystick = CreateVJoyApi("none", captured.Log);
  EXPECT_EQ(noJoystick.Api, nullptr);
  EXPECT_EQ(noJoystick.Backend, "none");
  auto noPads = CreateViGEmApi("none", captured.Log);
  EXPECT_EQ(noPads.Api, nullptr);
  EXPECT_EQ(noPads.Note, "") << "none was asked for, nothing is missing";
  try {
    CreateVJoyApi("vjoy", nullptr);
    // FAIL returns from the test, so a call that does not throw cannot pass unnoticed.
    FAIL() << "an unknown kind must throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unknown virtual joystick backend \"vjoy\" (expected auto, uinput, log or none)");
  }
  EXPECT_THROW(CreateViGEmApi("", nullptr), std::runtime_error);
}

}  // namespace
}  // namespace kestrova
