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

namespace kestrova {
namespace {

class TRecordingWriter : public IEvdevSink {
 public:
  TRecordingWriter(std::vector<TEvdevEvent>& events, int& frames) : Events(events), Frames(frames) {}
  void Write(std::span<const TEvdevEvent> frame) override {
    Events.insert(Events.end(), frame.begin(), frame.end());
    ++Frames;
  }
  std::vector<TEvdevEvent>& Events;
  int& Frames;
};

class UinputInputSimulation : public testing::Test {
 protected:
  std::vector<TEvdevEvent> Written;
  int Frames = 0;
  TUinputInputSimulation Service{std::make_unique<TRecordingWriter>(Written, Frames)};
};

TEST_F(UinputInputSimulation, OneUpdateIsOneFrame) {
  Service.KeyDown(0x001E0000);  // A
  Service.KeyDown(0x01480000);  // Up
  Service.MouseDown(1);
  Service.MouseWheel(1, 120);
  Service.MouseMove(3.0f, -4.8f, false);
  EXPECT_TRUE(Written.empty());
  Service.SendQueue();
  std::vector<TEvdevEvent> expected = {
      {EV_KEY, KEY_A, 1},     {EV_KEY, KEY_UP, 1},         {EV_KEY, BTN_LEFT, 1},
      {EV_REL, REL_WHEEL_HI_RES, 120}, {EV_REL, REL_WHEEL, 1}, {EV_REL, REL_X, 3},
      {EV_REL, REL_Y, -4},    {EV_SYN, SYN_REPORT, 0},
  };
  EXPECT_EQ(Written, expected);
  EXPECT_EQ(Frames, 1);

  Written.clear();
  Service.KeyUp(0x001E0000);
  Service.KeyUp(0x01450000);  // Num Lock
  Service.KeyUp(0x00450000);  // Pause
  Service.MouseUp(3);
  Service.SendQueue();
  expected = {{EV_KEY, KEY_A, 0},      {EV_KEY, KEY_NUMLOCK, 0}, {EV_KEY, KEY_PAUSE, 0},
              {EV_KEY, BTN_MIDDLE, 0}, {EV_SYN, SYN_REPORT, 0}};
  EXPECT_EQ(Written, expected);
  EXPECT_EQ(Frames, 2);
}

TEST_F(UinputInputSimulation, NothingToDeliverWritesNothing) {
  Service.SendQueue();
  Service.KeyDown(0x005A0000);  // no key has this scan code
  Service.MouseMove(0.9f, -0.9f, false);  // truncates to no motion
  Service.SendQueue();
  EXPECT_TRUE(Written.empty());
  EXPECT_EQ(Frames, 0);
}

TEST(UinputInputSimulationDevice, DeclaresEveryCodeItWrites) {
  TEvdevDeviceSpec spec = TUinputInputSimulation::DeviceSpec();
  EXPECT_EQ(spec.Name, "Kestrova keyboard and mouse");
  EXPECT_EQ(spec.BusType, BUS_VIRTUAL);
  EXPECT_TRUE(spec.Axes.empty());
  EXPECT_TRUE(spec.Repeat) << "held keys repeat like a real keyboard's";
  auto declares = [](const std::vector<uint16_t>& codes, uint16_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  };
  for (uint16_t key : EvdevKeyCodes()) EXPECT_TRUE(declares(spec.Keys, key)) << key;
  for (uint16_t button : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA})
    EXPECT_TRUE(declares(spec.Keys, button)) << button;
  for (uint16_t rel : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
    EXPECT_TRUE(declares(spec.RelAxes, rel)) << rel;
}

TEST(UinputInputSimulationDevice, MissingUinputThrowsWithTheReason) {
  if (access("/dev/uinput", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/uinput";
  try {
    TUinputInputSimulation::CreateDevice();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create the uinput keyboard and mouse device through /dev/uinput: No such file or directory");
  }
}

}  // namespace
}  // namespace kestrova
