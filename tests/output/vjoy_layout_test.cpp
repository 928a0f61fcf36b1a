#include "output/vjoy_layout.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

class TLayoutApi : public IVJoyApi {
 public:
  bool Enabled = true;
  bool vJoyEnabled() override { return Enabled; }
  int GetVJDStatus(uint32_t) override { return 1; }
  bool AcquireVJD(uint32_t) override { return true; }
  void RelinquishVJD(uint32_t) override {}
  bool ResetAll() override { return true; }
  int GetVJDButtonNumber(uint32_t) override { return 8; }
  int GetVJDDiscPovNumber(uint32_t) override { return 1; }
  int GetVJDContPovNumber(uint32_t) override { return 6; }
  // Axes X, Y and Rx exist; the range of Rx cannot be read.
  bool GetVJDAxisExist(uint32_t, uint32_t usage) override { return usage == 0x30 || usage == 0x31 || usage == 0x33; }
  bool GetVJDAxisMin(uint32_t, uint32_t usage, int32_t* v) override { return usage != 0x33 && (*v = -100, true); }
  bool GetVJDAxisMax(uint32_t, uint32_t usage, int32_t* v) override { return *v = usage == 0x30 ? 100 : 50, true; }
  void Update(uint32_t, const TJoystickFrame&) override {}
};

TEST(VJoyLayout, RangesOfExistingAxesAndCappedHatCounts) {
  TVJoy vjoy(std::make_unique<TLayoutApi>());
  TVJoyLayout layout = ReadVJoyLayout(vjoy);
  // Slot n belongs to usage 0x30 + n, so slot 3 is the Rx axis, 0x33. Its maximum could be read as
  // 50, but without a minimum both ends stay 0.
  EXPECT_EQ(layout.AxisRanges[0].Minimum, -100);
  EXPECT_EQ(layout.AxisRanges[0].Maximum, 100);
  EXPECT_EQ(layout.AxisRanges[1].Maximum, 50);
  EXPECT_EQ(layout.AxisRanges[2].Maximum, 0);  // no Z axis
  EXPECT_EQ(layout.AxisRanges[3].Minimum, 0);  // range not readable
  EXPECT_EQ(layout.AxisRanges[3].Maximum, 0);
  EXPECT_EQ(layout.DiscreteHatCount, 1);
  // The stub reports six continuous hats; the layout holds at most four.
  EXPECT_EQ(layout.ContinuousHatCount, 4);
}

TEST(VJoyLayout, NothingWithoutAnEnabledDriver) {
  auto api = std::make_unique<TLayoutApi>();
  // Must be set before the move below, after which this pointer is null.
  api->Enabled = false;
  TVJoy vjoy(std::move(api));
  TVJoyLayout layout = ReadVJoyLayout(vjoy);
  EXPECT_EQ(layout.ContinuousHatCount, 0);
  EXPECT_EQ(layout.DiscreteHatCount, 0);
  EXPECT_EQ(layout.AxisRanges[0].Maximum, 0);
  TVJoy absent(nullptr);
  EXPECT_EQ(ReadVJoyLayout(absent).ContinuousHatCount, 0);
}

}  // namespace
}  // namespace kestrova
