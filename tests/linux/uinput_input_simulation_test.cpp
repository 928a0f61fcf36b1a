/*
 * Checks how queued keyboard and mouse input is split between two uinput devices. Calls such as
 * KeyDown and MouseMove only fill a queue; SendQueue turns it into frames, each ended by a Syn,
 * and writes each frame to the device it belongs to. The fixture puts recording sinks in place of
 * real devices, so the tests can compare the content of the frames and, through Devices.Order,
 * their sequence across both devices. The last tests look at the device descriptions and at the
 * error for a missing /dev/uinput.
 */
#include "output/linux/uinput_input_simulation.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording_sink.h"

namespace kestrova {
namespace {

// These are positions in the order the devices were made, which the fixture fixes by making the
// keyboard first.
constexpr size_t KeyboardDevice = 0, MouseDevice = 1;

class UinputInputSimulation : public testing::Test {
 protected:
  // Declared first because the factory and the sinks keep a reference to it. Members are destroyed
  // in reverse order, so the sinks can still lower Alive when Service goes.
  TRecordedDevices Devices;
  TEvdevSinkFactory Make = RecordingFactory(Devices);
  // The braces matter: a braced list is evaluated from left to right, so the keyboard surely
  // becomes device 0 and the mouse device 1. Arguments in parentheses have no fixed order.
  TUinputInputSimulation Service{Make(TUinputInputSimulation::KeyboardSpec()), Make(TUinputInputSimulation::MouseSpec())};
  const std::vector<TFrame>& KeyboardFrames() const { return Devices.Frames[KeyboardDevice]; }
  const std::vector<TFrame>& MouseFrames() const { return Devices.Frames[MouseDevice]; }
};

TEST_F(UinputInputSimulation, KeysGoToTheKeyboardAndTheRestToTheMouse) {
  Service.KeyDown(0x001E0000);  // A
  Service.KeyDown(0x01480000);  // Up
  Service.MouseDown(1);
  Service.MouseWheel(1, 120);
  Service.MouseMove(3.0f, -4.8f, false);
  // Nothing may reach a device before SendQueue.
  EXPECT_TRUE(Devices.Order.empty());
  Service.SendQueue();
  EXPECT_EQ(KeyboardFrames(), (std::vector<TFrame>{{Key(KEY_A, 1), Key(KEY_UP, 1), Syn()}}));
  // Motion is cut towards zero and not rounded, so -4.8 becomes -4.
  EXPECT_EQ(MouseFrames(), (std::vector<TFrame>{{Key(BTN_LEFT, 1), Rel(REL_WHEEL_HI_RES, 120), Rel(REL_WHEEL, 1),
                                                 Rel(REL_X, 3), Rel(REL_Y, -4), Syn()}}));

  Service.KeyUp(0x001E0000);
  Service.KeyUp(0x01450000);  // Num Lock
  Service.KeyUp(0x00450000);  // Pause
  Service.MouseUp(3);
  Service.SendQueue();
  // Num Lock and Pause share scan code 0x45 and differ by the extended flag, 0x01450000 against
  // 0x00450000.
  EXPECT_EQ(KeyboardFrames().back(), (TFrame{Key(KEY_A, 0), Key(KEY_NUMLOCK, 0), Key(KEY_PAUSE, 0), Syn()}));
  EXPECT_EQ(MouseFrames().back(), (TFrame{Key(BTN_MIDDLE, 0), Syn()}));
  EXPECT_EQ(Devices.Order, (std::vector<size_t>{KeyboardDevice, MouseDevice, KeyboardDevice, MouseDevice}));
}

// Ctrl+click: the key must be down before the click and up after its release, across the devices.
TEST_F(UinputInputSimulation, TheOrderAcrossTheDevicesIsKept) {
  Service.KeyDown(0x001D0000);  // Left Ctrl
  Service.MouseDown(1);
  Service.MouseUp(1);
  Service.KeyUp(0x001D0000);
  Service.KeyDown(0x005A0000);  // no key has this scan code: no frame of its own
  Service.MouseMove(5.0f, 0.0f, false);
  Service.SendQueue();
  // A new frame starts whenever the queue changes from one device to the other: Ctrl down, click,
  // Ctrl up, move. Gathering all keys into one frame would release Ctrl before the click. The
  // press and release of the button follow each other on the mouse and so share a frame.
  EXPECT_EQ(Devices.Order, (std::vector<size_t>{KeyboardDevice, MouseDevice, KeyboardDevice, MouseDevice}));
  EXPECT_EQ(KeyboardFrames(), (std::vector<TFrame>{{Key(KEY_LEFTCTRL, 1), Syn()}, {Key(KEY_LEFTCTRL, 0), Syn()}}));
  EXPECT_EQ(MouseFrames(),
            (std::vector<TFrame>{{Key(BTN_LEFT, 1), Key(BTN_LEFT, 0), Syn()}, {Rel(REL_X, 5), Syn()}}));
}

TEST_F(UinputInputSimulation, NothingToDeliverWritesNothing) {
  Service.SendQueue();
  Service.KeyDown(0x005A0000);  // no key has this scan code
  Service.MouseMove(0.9f, -0.9f, false);  // truncates to no motion
  Service.MouseMove(300.0f, 200.0f, true);  // a relative device cannot place the pointer
  Service.SendQueue();
  // Not even a lone Syn is written when the queue is empty or each of its entries translates to no
  // event.
  EXPECT_TRUE(Devices.Order.empty());
}

bool Declares(const std::vector<uint16_t>& codes, uint16_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Two devices as on real hardware: only the keyboard repeats, so a held mouse button never does.
TEST(UinputInputSimulationDevice, AKeyboardThatRepeatsAndAMouseThatDoesNot) {
  const TEvdevDeviceSpec keyboard = TUinputInputSimulation::KeyboardSpec();
  const TEvdevDeviceSpec mouse = TUinputInputSimulation::MouseSpec();
  EXPECT_EQ(keyboard.Name, "Kestrova keyboard");
  EXPECT_EQ(mouse.Name, "Kestrova mouse");
  for (const TEvdevDeviceSpec* spec : {&keyboard, &mouse}) {
    EXPECT_EQ(spec->BusType, BUS_VIRTUAL) << spec->Name;
    EXPECT_TRUE(spec->Axes.empty()) << spec->Name;
  }
  EXPECT_TRUE(keyboard.Repeat) << "held keys repeat like a real keyboard's";
  EXPECT_FALSE(mouse.Repeat) << "a held mouse button must not repeat";

  for (uint16_t key : EvdevKeyCodes()) EXPECT_TRUE(Declares(keyboard.Keys, key)) << key;
  EXPECT_TRUE(keyboard.RelAxes.empty());
  const uint16_t buttons[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA};
  EXPECT_EQ(mouse.Keys, std::vector<uint16_t>(std::begin(buttons), std::end(buttons)));
  // Ties in with the repeat flag: a mouse button declared on the keyboard would belong to the
  // device that repeats.
  for (uint16_t button : buttons) EXPECT_FALSE(Declares(keyboard.Keys, button)) << button;
  for (uint16_t rel : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
    EXPECT_TRUE(Declares(mouse.RelAxes, rel)) << rel;
}

TEST(UinputInputSimulationDevice, MissingUinputThrowsWithTheReason) {
  // Tests for existence and not for write access, because the expected text is the one for a
  // missing file. With the file present but not writable the reason would read differently.
  if (access("/dev/uinput", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/uinput";
  const struct {
    TEvdevDeviceSpec Spec;
    const char* Message;
  } cases[] = {
      {TUinputInputSimulation::KeyboardSpec(),
       "Cannot create the uinput device \"Kestrova keyboard\" through /dev/uinput: No such file or directory"},
      {TUinputInputSimulation::MouseSpec(),
       "Cannot create the uinput device \"Kestrova mouse\" through /dev/uinput: No such file or directory"},
  };
  for (const auto& c : cases) {
    try {
      TUinputInputSimulation::CreateDevice(c.Spec);
      // Unlike FAIL, this does not leave the test, so the second device is still tried.
      ADD_FAILURE() << "no error for " << c.Spec.Name;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
}

}  // namespace
}  // namespace kestrova
