/*
 * Exercises the evdev-backed joystick against recording sinks, so nearly everything runs without a
 * real uinput device. Some tests drive it through TVJoy, which owns it and turns assignment codes
 * into state that goes out at SendReport; others hand whole joystick frames to Update. Either way
 * the resulting frames land in a TRecordedDevices, where they are compared event by event. The
 * recorder has to be declared before the joystick, because the factory and the sinks keep a
 * reference to it and the sink's destructor still writes to it. The last test alone uses the real
 * sink, to check its error text.
 */
#include "output/linux/uinput_vjoy_api.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording_sink.h"

namespace kestrova {
namespace {

// The joystick with its device made, as after the first binding that uses it.
std::unique_ptr<TUinputVJoyApi> PluggedIn(TRecordedDevices& devices) {
  auto api = std::make_unique<TUinputVJoyApi>(RecordingFactory(devices));
  // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which does not compile in
  // a function that returns one.
  EXPECT_TRUE(api->PlugIn());
  return api;
}

// Button order, axis order and rest values are what games see and store in their settings, so they
// are pinned exactly here.
TEST(UinputVJoyApiTest, DeviceHas128JoystickButtons8AxesAnd4Hats) {
  const TEvdevDeviceSpec spec = TUinputVJoyApi::DeviceSpec();
  ASSERT_EQ(spec.Keys.size(), 128u);
  // A set drops duplicates, so a size of 128 proves the codes distinct; with a repeated code two
  // buttons would act as one.
  std::set<uint16_t> keys(spec.Keys.begin(), spec.Keys.end());
  EXPECT_EQ(keys.size(), 128u);
  for (uint16_t key : keys) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(key >= BTN_MISC && key < KEY_MAX) << "readers stop below KEY_MAX";
    // udev calls a device with these a keyboard ("key" device).
    EXPECT_FALSE(key >= KEY_OK && key < BTN_DPAD_UP);
    EXPECT_FALSE(key >= KEY_ALS_TOGGLE && key < BTN_TRIGGER_HAPPY);
    EXPECT_FALSE(key >= BTN_MOUSE && key < BTN_JOYSTICK) << "mouse buttons make it a mouse";
    EXPECT_FALSE(key >= BTN_DIGI && key < BTN_WHEEL) << "digitizer codes make it a tablet";
  }
  EXPECT_EQ(spec.Keys[0], BTN_TRIGGER);
  // Joystick readers (SDL, joydev) number the keys from BTN_JOYSTICK up, then from 0: our button n
  // must be their n - 1.
  std::vector<uint16_t> order;
  // Codes from BTN_JOYSTICK up come first and lower ones last. BTN_MISC + 15, the code of button
  // 128, lies below BTN_JOYSTICK, so it is the last one this walk collects.
  for (uint16_t code = BTN_JOYSTICK; code < KEY_MAX; ++code)
    if (keys.count(code)) order.push_back(code);
  for (uint16_t code = 0; code < BTN_JOYSTICK; ++code)
    if (keys.count(code)) order.push_back(code);
  ASSERT_EQ(order.size(), 128u);
  for (int button = 1; button <= 128; ++button)
    EXPECT_EQ(order[static_cast<size_t>(button - 1)], TUinputVJoyApi::ButtonKey(button)) << "button " << button;
  // Eight plain axes, then an X and a Y axis for each of the four hats.
  ASSERT_EQ(spec.Axes.size(), 16u);
  const uint16_t axes[] = {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_THROTTLE, ABS_RUDDER};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(spec.Axes[i].Code, axes[i]);
    EXPECT_EQ(spec.Axes[i].Minimum, 0);
    EXPECT_EQ(spec.Axes[i].Maximum, 32767);
    // The rest value is the middle of 0 to 32767, rounded up. An axis starting at 0 would look
    // pushed fully to one side.
    EXPECT_EQ(spec.Axes[i].Value, 16384);
  }
  for (int i = 0; i < 8; ++i) {
    // The hat codes run on as HAT0X, HAT0Y, HAT1X and so forth, so i = 5 is ABS_HAT2Y, the Y axis
    // of the third hat.
    EXPECT_EQ(spec.Axes[8 + i].Code, ABS_HAT0X + i);
    EXPECT_EQ(spec.Axes[8 + i].Minimum, -1);
    EXPECT_EQ(spec.Axes[8 + i].Maximum, 1);
  }
}

TEST(UinputVJoyApiTest, AnswersLikeAVJoyDeviceSoConfigured) {
  TRecordedDevices devices;
  TVJoy vjoy(PluggedIn(devices));
  EXPECT_TRUE(vjoy.Enabled());
  EXPECT_EQ(vjoy.DeviceId(), 1u);
  EXPECT_EQ(vjoy.ButtonCount(), 128);
  EXPECT_EQ(vjoy.DiscreteHatCount(), 0);
  EXPECT_EQ(vjoy.ContinuousHatCount(), 4);
  for (uint32_t usage = 0x30; usage <= 0x37; ++usage) {
    // Starting from -1 shows that AxisRange really fills in both ends, as neither expected value
    // is -1.
    int32_t minimum = -1, maximum = -1;
    EXPECT_TRUE(vjoy.AxisExists(usage));
    EXPECT_TRUE(vjoy.AxisRange(usage, minimum, maximum));
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 32767);
  }
  EXPECT_FALSE(vjoy.AxisExists(0x38));
  vjoy.SendReport();
  // The reset at acquisition changes nothing on a device that starts neutral.
  EXPECT_TRUE(devices.Frames[0].empty());
}

TEST(UinputVJoyApiTest, OneFramePerUpdateWithOnlyTheChanges) {
  TRecordedDevices devices;
  {
    // The inner scope ends vjoy's life while devices lives on, so the frame written on release can
    // still be examined.
    TVJoy vjoy(PluggedIn(devices));
    // One update: two buttons, two axes, all four hats.
    vjoy.SetButton(true, 0x1001);
    // Button codes are 0x1000 plus the button number: 0x1080 is button 128, which is BTN_MISC + 15
    // on the device.
    vjoy.SetButton(true, 0x1080);
    vjoy.SetAxisValue(32767, 0x30);
    vjoy.SetAxisValue(16384, 0x31);  // unchanged
    vjoy.SetAxisValue(0, 0x37);
    // The direction comes first, as bits (N 1, E 2, S 4, W 8), then the hat counted from 1. So 3
    // is N and E together, and hat 1 shows up as ABS_HAT0X and ABS_HAT0Y.
    vjoy.SetContinuousHat(3, 1);   // NE
    vjoy.SetContinuousHat(0, 2);   // centred, unchanged
    vjoy.SetContinuousHat(12, 3);  // SW
    vjoy.SetContinuousHat(8, 4);   // W
    EXPECT_TRUE(devices.Frames[0].empty()) << "nothing is written before the update ends";
    vjoy.SendReport();
    ASSERT_EQ(devices.Frames[0].size(), 1u);
    // Events come as buttons, axes, hats, then one SYN_REPORT that closes the frame. Hat 4
    // contributes its X alone, since W leaves Y at 0.
    EXPECT_EQ(devices.Frames[0][0],
              (TFrame{Key(BTN_TRIGGER, 1), Key(BTN_MISC + 15, 1), Abs(ABS_X, 32767), Abs(ABS_RUDDER, 0),
                      Abs(ABS_HAT0X, 1), Abs(ABS_HAT0Y, -1), Abs(ABS_HAT2X, -1), Abs(ABS_HAT2Y, 1),
                      Abs(ABS_HAT3X, -1), Syn()}));

    // The same state again: no write at all.
    vjoy.SetButton(true, 0x1001);
    vjoy.SetAxisValue(32767, 0x30);
    vjoy.SetContinuousHat(3, 1);
    vjoy.SendReport();
    EXPECT_EQ(devices.Frames[0].size(), 1u);

    vjoy.SetButton(false, 0x1001);
    // Going from NE to N changes X from 1 to 0 while Y stays at -1, so the frame carries no
    // ABS_HAT0Y.
    vjoy.SetContinuousHat(1, 1);  // N
    vjoy.SetDiscreteHat(2, 2);    // E
    vjoy.SendReport();
    ASSERT_EQ(devices.Frames[0].size(), 2u);
    EXPECT_EQ(devices.Frames[0][1], (TFrame{Key(BTN_TRIGGER, 0), Abs(ABS_HAT0X, 0), Abs(ABS_HAT1X, 1), Syn()}));
  }
  // Giving the device back sets it neutral in one last frame, then the device goes.
  ASSERT_EQ(devices.Frames[0].size(), 3u);
  // Only what is still off neutral appears: button 1 and ABS_HAT0X went back in the second frame.
  // Axes return to 16384, not to 0.
  EXPECT_EQ(devices.Frames[0][2],
            (TFrame{Key(BTN_MISC + 15, 0), Abs(ABS_X, 16384), Abs(ABS_RUDDER, 16384), Abs(ABS_HAT0Y, 0),
                    Abs(ABS_HAT1X, 0), Abs(ABS_HAT2X, 0), Abs(ABS_HAT2Y, 0), Abs(ABS_HAT3X, 0), Syn()}));
  EXPECT_EQ(devices.Alive, 0);
}

// Calls Update directly to cover each direction of both hat kinds; the discrete kind has just the
// four main ones.
TEST(UinputVJoyApiTest, HatDirectionsBecomeHatAxes) {
  TRecordedDevices devices;
  auto api = PluggedIn(devices);
  using D = THatDirection;
  const struct {
    THatDirection Direction;
    bool Discrete;
    int32_t X, Y;  // evdev's Y grows downward
  } cases[] = {{D::N, false, 0, -1}, {D::NE, false, 1, -1}, {D::E, false, 1, 0},  {D::SE, false, 1, 1},
               {D::S, false, 0, 1},  {D::SW, false, -1, 1}, {D::W, false, -1, 0}, {D::NW, false, -1, -1},
               {D::N, true, 0, -1},  {D::E, true, 1, 0},    {D::S, true, 0, 1},   {D::W, true, -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << HatDirectionName(c.Direction) << (c.Discrete ? " discrete" : ""));
    TJoystickFrame set;
    set.Hats[2] = TJoystickHat{c.Direction, c.Discrete};
    api->Update(1, set);
    TJoystickFrame centred;
    // Centring after each case gives the next one a neutral start. Otherwise N followed by NE
    // would write X alone, and the expected frame would depend on the order of the cases.
    centred.Hats[2] = TJoystickHat{D::Centred, c.Discrete};
    api->Update(1, centred);
    ASSERT_GE(devices.Frames[0].size(), 2u);
    TFrame expected, back;
    // An axis is expected only where it moves: NE gives X 1, Y -1 and then 0, 0, while N gives
    // just Y -1 and then 0.
    if (c.X) expected.push_back(Abs(ABS_HAT2X, c.X)), back.push_back(Abs(ABS_HAT2X, 0));
    if (c.Y) expected.push_back(Abs(ABS_HAT2Y, c.Y)), back.push_back(Abs(ABS_HAT2Y, 0));
    expected.push_back(Syn());
    back.push_back(Syn());
    EXPECT_EQ(devices.Frames[0][devices.Frames[0].size() - 2], expected);
    EXPECT_EQ(devices.Frames[0].back(), back);
  }
  // A frame that leaves a hat out leaves it where it is.
  TJoystickFrame east;
  east.Hats[0] = TJoystickHat{D::E, false};
  api->Update(1, east);
  // Counted after the hat has gone east, so a frame that centred it would raise the number.
  const size_t frames = devices.Frames[0].size();
  api->Update(1, TJoystickFrame{});
  EXPECT_EQ(devices.Frames[0].size(), frames);
}

TEST(UinputVJoyApiTest, AnotherDeviceNumberChangesNothing) {
  TRecordedDevices devices;
  auto api = PluggedIn(devices);
  TJoystickFrame frame;
  // Button, axis and hat all differ from neutral, so the empty record below is due to the device
  // number and not to a lack of changes.
  frame.Buttons.set(0);
  frame.Axes[0] = 0;
  frame.Hats[0] = TJoystickHat{THatDirection::N, false};
  api->Update(2, frame);
  api->Update(0, frame);
  EXPECT_EQ(api->GetVJDStatus(2), 3);
  EXPECT_TRUE(devices.Frames[0].empty());
}

TEST(UinputVJoyApiTest, TheDeviceAppearsWhenPluggedInAndStaysOne) {
  TRecordedDevices devices;
  TVJoy vjoy(std::make_unique<TUinputVJoyApi>(RecordingFactory(devices)));
  // Offered, but no device for games to find yet; what is set meanwhile is dropped.
  EXPECT_TRUE(vjoy.Enabled());
  EXPECT_EQ(vjoy.ButtonCount(), 128);
  vjoy.SetButton(true, 0x1002);
  vjoy.SendReport();
  EXPECT_TRUE(devices.Specs.empty());

  EXPECT_TRUE(vjoy.PlugIn());
  // The second call succeeds without asking the factory again, which the single recorded spec
  // proves.
  EXPECT_TRUE(vjoy.PlugIn());
  ASSERT_EQ(devices.Specs.size(), 1u);
  EXPECT_EQ(devices.Specs[0].Name, "Kestrova virtual joystick");
  vjoy.SetButton(true, 0x1002);
  vjoy.SendReport();
  // The press set before plugging in must not count as already sent: if it did, setting it again
  // would be no change and no frame would come.
  ASSERT_EQ(devices.Frames[0].size(), 1u);
  EXPECT_EQ(devices.Frames[0][0], (TFrame{Key(BTN_THUMB, 1), Syn()}));
}

TEST(UinputVJoyApiTest, AFailedPlugInLeavesNoDeviceAndWritesNothing) {
  TRecordedDevices devices;
  // The factory now throws, and PlugIn has to turn the exception into false.
  devices.Fail = true;
  TVJoy vjoy(std::make_unique<TUinputVJoyApi>(RecordingFactory(devices)));
  EXPECT_FALSE(vjoy.PlugIn());
  // The factory would work from here on, so a second false shows that the failure is remembered
  // and not retried.
  devices.Fail = false;
  EXPECT_FALSE(vjoy.PlugIn()) << "tried once";
  vjoy.SetButton(true, 0x1001);
  vjoy.SendReport();
  EXPECT_TRUE(devices.Specs.empty());
}

TEST(UinputSinkTest, MissingUinputThrowsNamingTheDevice) {
  // Where the device node exists, Create could succeed and make a real joystick on the machine.
  if (access("/dev/uinput", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/uinput";
  try {
    TUinputSink::Create(TUinputVJoyApi::DeviceSpec());
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create the uinput device \"" + TUinputVJoyApi::DeviceSpec().Name +
                                         "\" through /dev/uinput: No such file or directory");
  }
}

}  // namespace
}  // namespace kestrova
