#include "output/vjoy.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrova {
namespace {

// Answers like a scripted vJoy library and records every call as one text.
class TRecordingVJoyApi : public IVJoyApi {
 public:
  // The default script is an enabled driver with all devices free, so a test sets just what should
  // differ.
  struct TScript {
    bool Enabled = true;
    std::map<uint32_t, int> Status;     // device -> status; missing: 1 (free)
    std::set<uint32_t> AcquireFails;
    bool MinOk = true, MaxOk = true;
    int32_t Min = 0, Max = 32767;
  };

  // The call list is held by reference because TVJoy owns this object: the list must outlive it
  // for a test to read what the destructor logged.
  TRecordingVJoyApi(TScript script, std::vector<std::string>& calls) : Script(std::move(script)), Calls(calls) {}

  bool vJoyEnabled() override { return Log("vJoyEnabled"), Script.Enabled; }
  int GetVJDStatus(uint32_t device) override {
    Log("GetVJDStatus " + std::to_string(device));
    auto it = Script.Status.find(device);
    return it == Script.Status.end() ? 1 : it->second;
  }
  bool AcquireVJD(uint32_t device) override {
    Log("AcquireVJD " + std::to_string(device));
    return !Script.AcquireFails.count(device);
  }
  void RelinquishVJD(uint32_t device) override { Log("RelinquishVJD " + std::to_string(device)); }
  bool ResetAll() override { return Log("ResetAll"), true; }
  int GetVJDButtonNumber(uint32_t device) override { return Log("GetVJDButtonNumber " + std::to_string(device)), 32; }
  int GetVJDDiscPovNumber(uint32_t device) override { return Log("GetVJDDiscPovNumber " + std::to_string(device)), 2; }
  int GetVJDContPovNumber(uint32_t device) override { return Log("GetVJDContPovNumber " + std::to_string(device)), 3; }
  bool GetVJDAxisExist(uint32_t device, uint32_t usage) override {
    Log("GetVJDAxisExist " + std::to_string(device) + " " + std::to_string(usage));
    return usage == 0x30;
  }
  bool GetVJDAxisMin(uint32_t device, uint32_t usage, int32_t* value) override {
    Log("GetVJDAxisMin " + std::to_string(device) + " " + std::to_string(usage));
    *value = Script.Min;
    return Script.MinOk;
  }
  bool GetVJDAxisMax(uint32_t device, uint32_t usage, int32_t* value) override {
    Log("GetVJDAxisMax " + std::to_string(device) + " " + std::to_string(usage));
    *value = Script.Max;
    return Script.MaxOk;
  }
  // One text for the frame: "Update <device>", then the held buttons, the axes and the hats it sets.
  void Update(uint32_t device, const TJoystickFrame& frame) override {
    std::string text = "Update " + std::to_string(device);
    for (int i = 0; i < TJoystickFrame::ButtonCount; ++i)
      if (frame.Buttons[i]) text += " button " + std::to_string(i + 1);
    for (int i = 0; i < TJoystickFrame::AxisCount; ++i)
      if (frame.Axes[i]) text += " axis " + std::to_string(0x30 + i) + "=" + std::to_string(*frame.Axes[i]);
    for (int i = 0; i < TJoystickFrame::HatCount; ++i)
      if (frame.Hats[i])
        text += " hat " + std::to_string(i + 1) + (frame.Hats[i]->Discrete ? " discrete " : " continuous ") +
                std::string(HatDirectionName(frame.Hats[i]->Direction));
    Log(text);
  }
  void DeviceAcquired(uint32_t device) override { Log("DeviceAcquired " + std::to_string(device)); }

 private:
  void Log(const std::string& text) { Calls.push_back(text); }
  TScript Script;
  std::vector<std::string>& Calls;
};

using TCalls = std::vector<std::string>;

// Constructing TVJoy already queries the library and takes a device, so calls is filled on return.
// Tests interested in later operations clear it first.
std::unique_ptr<TVJoy> MakeVJoy(TRecordingVJoyApi::TScript script, TCalls& calls) {
  return std::make_unique<TVJoy>(std::make_unique<TRecordingVJoyApi>(std::move(script), calls));
}

TEST(VJoyTest, TakesTheFirstFreeDeviceThenNamesItAndResets) {
  TCalls calls;
  auto vjoy = MakeVJoy({}, calls);
  EXPECT_TRUE(vjoy->Loaded());
  EXPECT_TRUE(vjoy->Enabled());
  EXPECT_EQ(vjoy->DeviceId(), 1u);
  // The device is announced after it has been acquired, and the reset comes last.
  EXPECT_EQ(calls, (TCalls{"vJoyEnabled", "GetVJDStatus 1", "AcquireVJD 1", "DeviceAcquired 1", "ResetAll"}));
  calls.clear();
  vjoy.reset();
  EXPECT_EQ(calls, (TCalls{"RelinquishVJD 1"}));
}

// Devices 1 and 2 are not free, so no acquisition is tried on them. Device 3 looks free but can't
// be acquired, and the search goes on to 4. A failed acquisition is neither announced nor
// relinquished.
TEST(VJoyTest, SkipsBusyDevicesAndFailedAcquisitions) {
  TCalls calls;
  TRecordingVJoyApi::TScript script;
  script.Status = {{1, 2}, {2, 3}};
  script.AcquireFails = {3};
  auto vjoy = MakeVJoy(script, calls);
  EXPECT_EQ(vjoy->DeviceId(), 4u);
  EXPECT_EQ(calls, (TCalls{"vJoyEnabled", "GetVJDStatus 1", "GetVJDStatus 2", "GetVJDStatus 3", "AcquireVJD 3",
                           "GetVJDStatus 4", "AcquireVJD 4", "DeviceAcquired 4", "ResetAll"}));
}

TEST(VJoyTest, NoFreeDeviceLeavesDeviceZeroWithoutReset) {
  TCalls calls;
  TRecordingVJoyApi::TScript script;
  for (uint32_t id = 1; id <= 16; ++id) script.Status[id] = 2;
  auto vjoy = MakeVJoy(script, calls);
  EXPECT_TRUE(vjoy->Enabled());
  EXPECT_EQ(vjoy->DeviceId(), 0u);
  // One enabled query plus one status query for each of the 16 devices makes 17, which leaves no
  // room for an acquisition or a reset.
  EXPECT_EQ(calls.size(), 17u);
  EXPECT_EQ(calls.back(), "GetVJDStatus 16");
  // The menu still asks the counts, for device 0.
  calls.clear();
  EXPECT_EQ(vjoy->ButtonCount(), 32);
  EXPECT_EQ(calls, (TCalls{"GetVJDButtonNumber 0"}));
}

TEST(VJoyTest, DisabledDriverTakesNoDevice) {
  TCalls calls;
  TRecordingVJoyApi::TScript script;
  script.Enabled = false;
  auto vjoy = MakeVJoy(script, calls);
  EXPECT_FALSE(vjoy->Enabled());
  EXPECT_EQ(vjoy->DeviceId(), 0u);
  // The enabled check comes first and ends the search before a status is asked.
  EXPECT_EQ(calls, (TCalls{"vJoyEnabled"}));
}

TEST(VJoyTest, WithoutLibraryEverythingIsAbsentAndSetButtonThrows) {
  TVJoy vjoy(nullptr);
  EXPECT_FALSE(vjoy.Loaded());
  EXPECT_FALSE(vjoy.Enabled());
  EXPECT_EQ(vjoy.ButtonCount(), 0);
  EXPECT_EQ(vjoy.DiscreteHatCount(), 0);
  EXPECT_EQ(vjoy.ContinuousHatCount(), 0);
  EXPECT_FALSE(vjoy.AxisExists(0x30));
  int32_t minimum = 5, maximum = 6;
  EXPECT_FALSE(vjoy.AxisRange(0x30, minimum, maximum));
  EXPECT_EQ(minimum, 5);
  vjoy.SetAxisValue(1, 0x30);
  vjoy.SetDiscreteHat(1, 1);
  vjoy.SetContinuousHat(1, 1);
  vjoy.SendReport();
  try {
    vjoy.SetButton(true, 0x1001);
    FAIL() << "SetButton without a library must throw";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "The SetBtn function address was not retrieved properly from the vJoy DLL!");
  }
}

TEST(VJoyTest, OneFramePerUpdateForTheDevice) {
  TCalls calls;
  TRecordingVJoyApi::TScript script;
  script.Status = {{1, 2}};
  auto vjoy = MakeVJoy(script, calls);
  calls.clear();
  vjoy->SetButton(true, 0x1003);
  vjoy->SetButton(true, 0x1080);
  vjoy->SetButton(true, 0x1000);  // low byte 0 and above 128: no button of vJoy's
  vjoy->SetButton(true, 0x10FF);
  vjoy->SetAxisValue(-7, 0x35);
  vjoy->SetAxisValue(9, 0x30);
  vjoy->SetAxisValue(9, 0x38);    // no such axis
  vjoy->SetDiscreteHat(2, 4);
  vjoy->SetContinuousHat(9, 1);
  vjoy->SetContinuousHat(1, 5);   // no such hat
  vjoy->SetDiscreteHat(1, 0);
  EXPECT_TRUE(calls.empty()) << "nothing reaches the library before the update ends";
  vjoy->SendReport();
  // Buttons stay held; axes and hats only go with the update that sets them.
  vjoy->SetButton(false, 0x1080);
  vjoy->SendReport();
  vjoy->SetButton(false, 0x1003);
  vjoy->SendReport();
  EXPECT_EQ(calls, (TCalls{"Update 2 button 3 button 128 axis 48=9 axis 53=-7 hat 1 continuous NW hat 4 discrete E",
                           "Update 2 button 3", "Update 2"}));
  calls.clear();
  EXPECT_EQ(vjoy->DiscreteHatCount(), 2);
  EXPECT_EQ(vjoy->ContinuousHatCount(), 3);
  EXPECT_TRUE(vjoy->AxisExists(0x30));
  EXPECT_FALSE(vjoy->AxisExists(0x31));
  EXPECT_EQ(calls, (TCalls{"GetVJDDiscPovNumber 2", "GetVJDContPovNumber 2", "GetVJDAxisExist 2 48",
                           "GetVJDAxisExist 2 49"}));
}

struct TRangeCase {
  const char* Label;
  bool MinOk, MaxOk;
  bool Expected;
  TCalls Calls;
};

// A failed minimum ends the query, so the maximum isn't asked. Usage 0x32 is logged as 50.
TEST(VJoyTest, AxisRangeAsksMinimumThenMaximumAndNeedsBoth) {
  const TRangeCase cases[] = {
      {"both", true, true, true, {"GetVJDAxisMin 1 50", "GetVJDAxisMax 1 50"}},
      {"min fails", false, true, false, {"GetVJDAxisMin 1 50"}},
      {"max fails", true, false, false, {"GetVJDAxisMin 1 50", "GetVJDAxisMax 1 50"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TCalls calls;
    TRecordingVJoyApi::TScript script;
    script.MinOk = c.MinOk;
    script.MaxOk = c.MaxOk;
    script.Min = -100;
    script.Max = 200;
    auto vjoy = MakeVJoy(script, calls);
    calls.clear();
    int32_t minimum = 1, maximum = 2;
    EXPECT_EQ(vjoy->AxisRange(0x32, minimum, maximum), c.Expected);
    // Both outputs change together or not at all. In the "max fails" row the minimum was read as
    // -100, yet the caller still sees 1.
    EXPECT_EQ(minimum, c.Expected ? -100 : 1);
    EXPECT_EQ(maximum, c.Expected ? 200 : 2);
    EXPECT_EQ(calls, c.Calls);
  }
}

TEST(VJoyTest, ScaleAxis) {
  struct TCase {
    float Sum;
    int32_t Min, Max;
    int32_t Expected;
  };
  const TCase cases[] = {
      {0.0f, 0, 32767, 16384},   // 16383.5 rounds away from zero
      {1.0f, 0, 32767, 32767},   {-1.0f, 0, 32767, 0},      {0.5f, 0, 32767, 24575},
      {-0.5f, 0, 32767, 8192},   {0.0f, -100, 100, 0},      {-0.75f, -100, 100, -75},
      {0.0f, -101, 100, -1},     // -0.5 rounds away from zero
      {2.0f, 0, 32767, 49151},   // sums are not clamped
      {0.3f, 0, 0, 0},           // a range never read
      {0.3f, 10, 5, 0},          // min above max
      {100000.0f, 0, 2147483647, 2147483647},
      {0.0f, -2147483647 - 1, 2147483647, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Sum << " in " << c.Min << ".." << c.Max);
    // The maximum comes first in this initializer.
    EXPECT_EQ(ScaleAxis(c.Sum, TAxisRange{c.Max, c.Min}), c.Expected);
  }
}

TEST(VJoyTest, DiscreteHatPriority) {
  // N = 1, E = 2, S = 4, W = 8
  using D = THatDirection;
  const std::pair<uint8_t, THatDirection> cases[] = {{0, D::Centred}, {1, D::N}, {2, D::E}, {4, D::S},
                                                     {8, D::W},       {3, D::N}, {6, D::E}, {12, D::S},
                                                     {10, D::E},      {5, D::N}, {15, D::N}, {9, D::N}};
  TCalls calls;
  auto vjoy = MakeVJoy({}, calls);
  for (auto [set, direction] : cases) {
    SCOPED_TRACE(int(set));
    EXPECT_EQ(DiscreteHatDirection(set), direction);
    calls.clear();
    vjoy->SetDiscreteHat(set, 4);
    vjoy->SendReport();
    EXPECT_EQ(calls, (TCalls{"Update 1 hat 4 discrete " + std::string(HatDirectionName(direction))}));
  }
}

TEST(VJoyTest, ContinuousHatTable) {
  using D = THatDirection;
  const std::pair<uint8_t, std::optional<THatDirection>> cases[] = {
      {0, D::Centred}, {1, D::N},          {3, D::NE},         {2, D::E},          {6, D::SE},
      {4, D::S},       {12, D::SW},        {8, D::W},          {9, D::NW},         {5, std::nullopt},
      {10, std::nullopt}, {7, std::nullopt}, {11, std::nullopt}, {13, std::nullopt}, {14, std::nullopt},
      {15, std::nullopt},
  };
  TCalls calls;
  auto vjoy = MakeVJoy({}, calls);
  for (auto [set, direction] : cases) {
    SCOPED_TRACE(int(set));
    EXPECT_EQ(ContinuousHatDirection(set), direction);
    calls.clear();
    vjoy->SetContinuousHat(set, 2);
    vjoy->SendReport();
    // Opposite directions leave the hat out of the frame: it keeps what it shows.
    EXPECT_EQ(calls, (TCalls{direction ? "Update 1 hat 2 continuous " + std::string(HatDirectionName(*direction))
                                       : "Update 1"}));
  }
}

}  // namespace
}  // namespace kestrova
