/*
 * Checks how the Xbox and DualShock 4 pads, driven through the controller classes, show up as
 * evdev devices. A controller keeps the state of its buttons and sticks; SendReport hands over the
 * whole state, and the API writes a frame holding just the differences from what the device last
 * showed. Each pad gets its device at PlugIn and loses it when the controller is destroyed.
 * Recording sinks stand in for the devices, so a frame's events and their order can be compared
 * exactly.
 */
#include "output/linux/uinput_vigem_api.h"

#include <gtest/gtest.h>

#include "recording_sink.h"

namespace kestrova {
namespace {

TEST(UinputViGEmApiTest, PadsLookLikeTheRealOnes) {
  const TEvdevDeviceSpec xbox = TUinputViGEmApi::XboxSpec();
  EXPECT_EQ(xbox.Vendor, 0x045e);
  EXPECT_EQ(xbox.Product, 0x028e);
  EXPECT_EQ(xbox.BusType, BUS_USB);
  const TEvdevDeviceSpec ds4 = TUinputViGEmApi::DS4Spec();
  EXPECT_EQ(ds4.Vendor, 0x054c);
  EXPECT_EQ(ds4.Product, 0x05c4);
  for (const TEvdevDeviceSpec* spec : {&xbox, &ds4}) {
    SCOPED_TRACE(spec->Name);
    EXPECT_NE(std::find(spec->Keys.begin(), spec->Keys.end(), BTN_SOUTH), spec->Keys.end());
    EXPECT_NE(std::find(spec->Keys.begin(), spec->Keys.end(), BTN_MODE), spec->Keys.end());
    // An ASSERT, since the axes are read by index below.
    ASSERT_EQ(spec->Axes.size(), 8u);
  }
  EXPECT_EQ(xbox.Axes[0].Minimum, -32767);
  EXPECT_EQ(xbox.Axes[0].Maximum, 32767);
  EXPECT_EQ(xbox.Axes[4].Code, ABS_Z);
  EXPECT_EQ(xbox.Axes[4].Maximum, 255);
  // The axis starts at 128, the middle of its range, so a new pad does not look as if its stick
  // were pushed to one side.
  EXPECT_EQ(ds4.Axes[0].Value, 128);
}

// The value the device shows for one event code after all frames (0 before any).
int32_t Current(const std::vector<TFrame>& frames, uint16_t type, uint16_t code) {
  // Devices write changes only, so the last matching event in any frame holds the present value.
  // Starting from 0 suits the hats, which rest at 0; a DualShock 4 stick axis starts at 128 and
  // would read wrongly before its first event.
  int32_t value = 0;
  for (const TFrame& frame : frames)
    for (const TEvdevEvent& e : frame)
      if (e.Type == type && e.Code == code) value = e.Value;
  return value;
}

// Both pads, plugged in on one API. Devices comes first because the factory and the sinks refer to
// it, so it has to be destroyed last. Plugging in the Xbox pad before the other is what makes its
// frames number 0 and the DualShock 4 frames number 1.
struct TPads {
  TRecordedDevices Devices;
  std::shared_ptr<TUinputViGEmApi> Api = std::make_shared<TUinputViGEmApi>(RecordingFactory(Devices));
  std::unique_ptr<TXboxController> Xbox;
  std::unique_ptr<TDualShockController> DS4;
  TPads() {
    Xbox = std::make_unique<TXboxController>(Api);
    DS4 = std::make_unique<TDualShockController>(Api);
    // As after the first bindings that use them.
    EXPECT_TRUE(Xbox->PlugIn());
    EXPECT_TRUE(DS4->PlugIn());
  }
  std::vector<TFrame>& XboxFrames() { return Devices.Frames[0]; }
  std::vector<TFrame>& DS4Frames() { return Devices.Frames[1]; }
};

TEST(UinputViGEmApiTest, XboxReportBecomesTheChangedEvents) {
  TPads pads;
  ASSERT_TRUE(pads.Xbox->Available());
  auto& xbox = *pads.Xbox;
  EXPECT_TRUE(xbox.SendReport());
  EXPECT_TRUE(pads.XboxFrames().empty()) << "a neutral report changes nothing";

  xbox.SetButton(true, 11);  // A
  xbox.SetButton(true, 13);  // X
  xbox.SetButton(true, 0);   // D-pad up
  xbox.SetButton(true, 3);   // D-pad right
  // The trigger is set like a button but shown as an axis, so pressed means the full 255.
  xbox.SetButton(true, 15);  // left trigger
  xbox.SetStick(ScaleXboxStick(0.5f), 0);
  // Up is positive for the controller and negative in evdev, so the Y axes change sign: 32767 is
  // shown as -32767.
  xbox.SetStick(ScaleXboxStick(1.0f), 1);   // up
  // Index 3 is the right stick's Y. Changing the sign of -32768 gives 32768, one more than the
  // axis allows, so the device has to show 32767.
  xbox.SetStick(-32768, 3);                 // low bits of an out-of-range value
  EXPECT_TRUE(xbox.SendReport());
  ASSERT_EQ(pads.XboxFrames().size(), 1u);
  // The events follow a fixed order of keys, sticks, triggers and hat, whatever the order of the
  // setter calls.
  EXPECT_EQ(pads.XboxFrames()[0],
            (TFrame{Key(BTN_A, 1), Key(BTN_X, 1), Abs(ABS_X, 16384), Abs(ABS_Y, -32767), Abs(ABS_RY, 32767),
                    Abs(ABS_Z, 255), Abs(ABS_HAT0X, 1), Abs(ABS_HAT0Y, -1), Syn()}));

  EXPECT_TRUE(xbox.SendReport());
  EXPECT_EQ(pads.XboxFrames().size(), 1u) << "an unchanged report writes nothing";

  const struct {
    int Index;
    uint16_t Code;
  } buttons[] = {{12, BTN_B}, {14, BTN_Y}, {8, BTN_TL}, {9, BTN_TR}, {5, BTN_SELECT}, {4, BTN_START},
                 {10, BTN_MODE}, {6, BTN_THUMBL}, {7, BTN_THUMBR}};
  // The buttons, sticks and trigger set above stay held throughout, so a frame with more than the
  // one key would mean that unchanged state was sent again.
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.Index);
    xbox.SetButton(true, b.Index);
    xbox.SendReport();
    EXPECT_EQ(pads.XboxFrames().back(), (TFrame{Key(b.Code, 1), Syn()}));
    xbox.SetButton(false, b.Index);
    xbox.SendReport();
    EXPECT_EQ(pads.XboxFrames().back(), (TFrame{Key(b.Code, 0), Syn()}));
  }
  // Up is still held from above, so the hat's Y goes from -1 to 0. Its X goes from 1 straight to
  // -1, as right is released and left pressed within the same report.
  xbox.SetButton(true, 1);   // down with up: the hat cancels
  xbox.SetButton(false, 3);  // right released
  xbox.SetButton(true, 2);   // left
  xbox.SetButton(false, 15);
  xbox.SetButton(true, 16);
  xbox.SendReport();
  EXPECT_EQ(pads.XboxFrames().back(),
            (TFrame{Abs(ABS_Z, 0), Abs(ABS_RZ, 255), Abs(ABS_HAT0X, -1), Abs(ABS_HAT0Y, 0), Syn()}));
}

TEST(UinputViGEmApiTest, DS4ReportBecomesTheChangedEvents) {
  TPads pads;
  ASSERT_TRUE(pads.DS4->Available());
  auto& ds4 = *pads.DS4;
  EXPECT_TRUE(ds4.SendReport());
  EXPECT_TRUE(pads.DS4Frames().empty()) << "the neutral report matches the new device";

  ds4.SetButton(true, 0);   // up
  // Up and left together become one diagonal, which the device shows as -1 on both hat axes.
  ds4.SetButton(true, 2);   // left -> NW
  ds4.SetButton(true, 14);  // cross
  ds4.SetButton(true, 9);   // L2 button, the trigger axis stays 0
  ds4.SetButton(true, 16);  // PS
  ds4.SetButton(true, 17);  // touchpad click
  ds4.SetStick(ScaleDS4Stick(0.5f), 0);
  // The lowest stick value ends up as 0 on ABS_Y, the low end of the axis; there is no change of
  // sign as on the Xbox pad.
  ds4.SetStick(ScaleDS4Stick(-1.0f), 1);
  EXPECT_TRUE(ds4.SendReport());
  ASSERT_EQ(pads.DS4Frames().size(), 1u);
  EXPECT_EQ(pads.DS4Frames()[0],
            (TFrame{Key(BTN_SOUTH, 1), Key(BTN_TL2, 1), Key(BTN_MODE, 1), Key(BTN_TRIGGER_HAPPY1, 1),
                    Abs(ABS_X, 192), Abs(ABS_Y, 0), Abs(ABS_HAT0X, -1), Abs(ABS_HAT0Y, -1), Syn()}));

  const struct {
    int Index;
    uint16_t Code;
  } buttons[] = {{12, BTN_NORTH}, {13, BTN_EAST}, {15, BTN_WEST}, {11, BTN_TL}, {10, BTN_TR},
                 {8, BTN_TR2},    {7, BTN_SELECT}, {6, BTN_START}, {5, BTN_THUMBL}, {4, BTN_THUMBR}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.Index);
    ds4.SetButton(true, b.Index);
    ds4.SendReport();
    EXPECT_EQ(pads.DS4Frames().back(), (TFrame{Key(b.Code, 1), Syn()}));
    ds4.SetButton(false, b.Index);
    ds4.SendReport();
    EXPECT_EQ(pads.DS4Frames().back(), (TFrame{Key(b.Code, 0), Syn()}));
  }
  // D-pad values to hat positions, read back as the device shows them after all frames.
  const struct {
    std::vector<int> Held;
    int32_t X, Y;
  } dpads[] = {{{0}, 0, -1}, {{0, 3}, 1, -1}, {{3}, 1, 0},  {{3, 1}, 1, 1}, {{1}, 0, 1},
               {{1, 2}, -1, 1}, {{2}, -1, 0}, {{0, 2}, -1, -1}, {{}, 0, 0}};
  for (const auto& d : dpads) {
    SCOPED_TRACE(d.Held.size());
    // Releases all four directions first, or those of the case before would still be held. The
    // indexes are 0 up, 1 down, 2 left and 3 right.
    for (int i = 0; i < 4; ++i) ds4.SetButton(false, i);
    for (int i : d.Held) ds4.SetButton(true, i);
    ds4.SendReport();
    // The last frame alone would not do: going from up-right to right changes Y only, so that
    // frame has no event for X.
    EXPECT_EQ(Current(pads.DS4Frames(), EV_ABS, ABS_HAT0X), d.X);
    EXPECT_EQ(Current(pads.DS4Frames(), EV_ABS, ABS_HAT0Y), d.Y);
  }
}

TEST(UinputViGEmApiTest, EachPadAppearsOnlyWhenPluggedIn) {
  TRecordedDevices devices;
  auto api = std::make_shared<TUinputViGEmApi>(RecordingFactory(devices));
  TXboxController xbox(api);
  TDualShockController ds4(api);
  // Offered, but no devices for games to find; reports meanwhile change nothing.
  EXPECT_TRUE(xbox.Available());
  EXPECT_TRUE(ds4.Available());
  xbox.SetButton(true, 11);
  // The report succeeds although there is no device. The controller keeps the held button, which
  // is why it shows up after PlugIn below.
  EXPECT_TRUE(xbox.SendReport());
  EXPECT_TRUE(devices.Specs.empty());

  EXPECT_TRUE(ds4.PlugIn());
  // A second PlugIn succeeds as well but must not make another device.
  EXPECT_TRUE(ds4.PlugIn());
  ASSERT_EQ(devices.Specs.size(), 1u);
  EXPECT_EQ(devices.Specs[0].Name, "Kestrova virtual DualShock 4 pad");
  EXPECT_TRUE(xbox.SendReport());
  EXPECT_EQ(devices.Specs.size(), 1u) << "the Xbox pad is still not there";

  EXPECT_TRUE(xbox.PlugIn());
  ASSERT_EQ(devices.Specs.size(), 2u);
  // The pad starts at rest; the held A is the first change it shows.
  EXPECT_TRUE(xbox.SendReport());
  // Here the DualShock 4 was plugged in first, so the Xbox pad is device 1, the other way round
  // from TPads.
  ASSERT_EQ(devices.Frames[1].size(), 1u);
  EXPECT_EQ(devices.Frames[1][0], (TFrame{Key(BTN_A, 1), Syn()}));
}

TEST(UinputViGEmApiTest, APadWhoseDeviceCannotBeMadeWritesNothing) {
  TRecordedDevices devices;
  devices.Fail = true;
  auto api = std::make_shared<TUinputViGEmApi>(RecordingFactory(devices));
  TXboxController xbox(api);
  EXPECT_FALSE(xbox.PlugIn());
  // Making a device would work from here on, so the second false shows that the first failure is
  // remembered and the factory is not asked again.
  devices.Fail = false;
  EXPECT_FALSE(xbox.PlugIn()) << "tried once";
  xbox.SetButton(true, 11);
  xbox.SendReport();
  EXPECT_TRUE(devices.Specs.empty());
}

TEST(UinputViGEmApiTest, DestroyingThePadRemovesItsDevice) {
  TPads pads;
  EXPECT_EQ(pads.Devices.Alive, 2);
  // The API object lives on in pads.Api, so the device goes with its controller and not with the
  // API. The Xbox pad must keep working after this.
  pads.DS4.reset();
  EXPECT_EQ(pads.Devices.Alive, 1);
  pads.Xbox->SetButton(true, 11);
  EXPECT_TRUE(pads.Xbox->SendReport());
  EXPECT_EQ(pads.XboxFrames().size(), 1u);
  pads.Xbox.reset();
  EXPECT_EQ(pads.Devices.Alive, 0);
}

}  // namespace
}  // namespace kestrova
