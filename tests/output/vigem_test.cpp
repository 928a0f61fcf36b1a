#include "output/vigem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrova {
namespace {

using TCalls = std::vector<std::string>;

// Answers like a scripted ViGEm client library; handles are small fake addresses.
class TRecordingViGEmApi : public IViGEmApi {
 public:
  // Everything succeeds by default; a test clears the flag of the step it wants to fail.
  struct TScript {
    bool AllocOk = true;
    bool ConnectOk = true;
    bool X360AllocOk = true, DS4AllocOk = true;
    bool X360AddOk = true, DS4AddOk = true;
  };
  TRecordingViGEmApi() = default;
  explicit TRecordingViGEmApi(TScript script) : Script(script) {}

  TCalls Calls;
  TXboxState LastXbox;
  TDS4State LastDS4;
  int Clients = 0;  // handed-out client counter, for fresh handles

  void* vigem_alloc() override {
    Calls.push_back("alloc");
    if (!Script.AllocOk) return nullptr;
    return Handle(100 + ++Clients);
  }
  void vigem_free(void* client) override { Calls.push_back("free " + Name(client)); }
  uint32_t vigem_connect(void* client) override {
    Calls.push_back("connect " + Name(client));
    return Script.ConnectOk ? VIGEM_ERROR_NONE : 0xE0000001;
  }
  void vigem_disconnect(void* client) override { Calls.push_back("disconnect " + Name(client)); }
  void* vigem_target_x360_alloc() override {
    Calls.push_back("x360_alloc");
    return Script.X360AllocOk ? Handle(1) : nullptr;
  }
  void* vigem_target_ds4_alloc() override {
    Calls.push_back("ds4_alloc");
    return Script.DS4AllocOk ? Handle(2) : nullptr;
  }
  void vigem_target_free(void* target) override { Calls.push_back("target_free " + Name(target)); }
  uint32_t vigem_target_add(void* client, void* target) override {
    Calls.push_back("add " + Name(client) + " " + Name(target));
    bool ok = target == Handle(1) ? Script.X360AddOk : Script.DS4AddOk;
    return ok ? VIGEM_ERROR_NONE : 0xE0000002;
  }
  uint32_t vigem_target_remove(void* client, void* target) override {
    Calls.push_back("remove " + Name(client) + " " + Name(target));
    return VIGEM_ERROR_NONE;
  }
  uint32_t UpdateXbox(void* client, void* target, const TXboxState& state) override {
    Calls.push_back("x360_update " + Name(client) + " " + Name(target));
    LastXbox = state;
    return VIGEM_ERROR_NONE;
  }
  uint32_t UpdateDualShock(void* client, void* target, const TDS4State& state) override {
    Calls.push_back("ds4_update_ex " + Name(client) + " " + Name(target));
    LastDS4 = state;
    return VIGEM_ERROR_NONE;
  }

 private:
  // Multiplying by 16 keeps handles non-null for ids from 1 up, and Name divides it out again: id
  // 101 becomes address 1616 and is logged as 101. These pointers must never be dereferenced.
  static void* Handle(uintptr_t id) { return reinterpret_cast<void*>(id * 16); }
  static std::string Name(void* handle) { return std::to_string(reinterpret_cast<uintptr_t>(handle) / 16); }
  TScript Script;
};

TEST(ViGEmTest, PadsShareOneClientAndTheLastOneFreesIt) {
  auto api = std::make_shared<TRecordingViGEmApi>();
  auto xbox = std::make_unique<TXboxController>(api);
  auto ds4 = std::make_unique<TDualShockController>(api);
  EXPECT_TRUE(xbox->Available());
  EXPECT_TRUE(ds4->Available());
  EXPECT_EQ(api->ViGEmClientUsers, 2);
  EXPECT_EQ(api->Calls, (TCalls{"alloc", "connect 101", "x360_alloc", "add 101 1", "ds4_alloc", "add 101 2"}));

  api->Calls.clear();
  ds4.reset();
  EXPECT_EQ(api->Calls, (TCalls{"remove 101 2", "target_free 2"}));
  // The Xbox pad keeps working on the shared client.
  api->Calls.clear();
  EXPECT_TRUE(xbox->SetButton(true, 11));
  EXPECT_TRUE(xbox->SendReport());
  EXPECT_EQ(api->Calls, (TCalls{"x360_update 101 1"}));
  TXboxState a;
  a.Buttons.Set(TXboxButton::A, true);
  EXPECT_EQ(api->LastXbox, a);

  api->Calls.clear();
  xbox.reset();
  EXPECT_EQ(api->Calls, (TCalls{"remove 101 1", "target_free 1", "disconnect 101", "free 101"}));
  EXPECT_EQ(api->ViGEmClient, nullptr);
  EXPECT_EQ(api->ViGEmClientUsers, 0);
}

TEST(ViGEmTest, NoBusLeavesBothPadsUnavailableAndEachTriesItself) {
  TRecordingViGEmApi::TScript script;
  script.ConnectOk = false;
  auto api = std::make_shared<TRecordingViGEmApi>(script);
  {
    TXboxController xbox(api);
    TDualShockController ds4(api);
    EXPECT_FALSE(xbox.Available());
    EXPECT_FALSE(ds4.Available());
    // A client that failed to connect is freed without a disconnect and isn't stored, so the
    // second pad starts over with client 102.
    EXPECT_EQ(api->Calls, (TCalls{"alloc", "connect 101", "free 101", "alloc", "connect 102", "free 102"}));
    // Without a platform's own words, the library's error code.
    EXPECT_EQ(xbox.Problem(), "could not reach its driver (error 0xE0000001)");
    EXPECT_EQ(ds4.Problem(), "could not reach its driver (error 0xE0000001)");
    // Cleared inside the block, so the emptiness check after it covers the refused operations and
    // both destructors.
    api->Calls.clear();
    EXPECT_FALSE(xbox.SetButton(true, 0));
    EXPECT_FALSE(xbox.SetStick(5, 0));
    EXPECT_FALSE(xbox.SendReport());
    EXPECT_FALSE(ds4.SetButton(true, 0));
    EXPECT_FALSE(ds4.SetStick(5, 0));
    EXPECT_FALSE(ds4.SendReport());
  }
  EXPECT_TRUE(api->Calls.empty());
  EXPECT_EQ(api->ViGEmClient, nullptr);
}

// With a null client there is nothing to connect or free, so the log holds the alloc alone even
// after the pad is gone.
TEST(ViGEmTest, NoClientHandleStopsQuietly) {
  TRecordingViGEmApi::TScript script;
  script.AllocOk = false;
  auto api = std::make_shared<TRecordingViGEmApi>(script);
  {
    TXboxController xbox(api);
    EXPECT_FALSE(xbox.Available());
    EXPECT_EQ(xbox.Problem(), "could not be made: its client library is out of memory");
  }
  EXPECT_EQ(api->Calls, (TCalls{"alloc"}));
}

TEST(ViGEmTest, WithoutLibraryPadsAreUnavailable) {
  TXboxController xbox(nullptr);
  TDualShockController ds4(nullptr);
  EXPECT_FALSE(xbox.Available());
  EXPECT_FALSE(ds4.Available());
  EXPECT_EQ(xbox.Problem(), "");  // the caller knows why there is no library
  EXPECT_FALSE(xbox.SendReport());
  EXPECT_FALSE(ds4.SetButton(true, 16));
}

// Here the client connects but neither pad gets plugged in: the Xbox target is refused by add, and
// the DualShock target is never allocated. Both still count as users, so both must give up their
// share when destroyed.
TEST(ViGEmTest, AFailedPlugInStillJoinsAndReleasesTheClient) {
  TRecordingViGEmApi::TScript script;
  script.X360AddOk = false;
  script.DS4AllocOk = false;
  auto api = std::make_shared<TRecordingViGEmApi>(script);
  auto xbox = std::make_unique<TXboxController>(api);
  auto ds4 = std::make_unique<TDualShockController>(api);
  EXPECT_FALSE(xbox->Available());
  EXPECT_FALSE(ds4->Available());
  EXPECT_EQ(xbox->Problem(), "could not be added by its driver (error 0xE0000002)");
  EXPECT_EQ(ds4->Problem(), "could not be made: its client library is out of memory");
  EXPECT_EQ(api->ViGEmClientUsers, 2);
  api->Calls.clear();
  ds4.reset();
  xbox.reset();
  // Destroying the DualShock pad logs nothing, as it has no target. The Xbox target is removed and
  // freed although its add failed.
  EXPECT_EQ(api->Calls, (TCalls{"remove 101 1", "target_free 1", "disconnect 101", "free 101"}));
}

TEST(ViGEmTest, XboxButtonsAndTriggers) {
  // Button index (the assignment table's) -> what the pad shows while it is held.
  struct TCase {
    int Index;
    TXboxButton Button;
  };
  const TCase buttons[] = {
      {0, TXboxButton::Up},           {1, TXboxButton::Down},          {2, TXboxButton::Left},
      {3, TXboxButton::Right},        {4, TXboxButton::Start},         {5, TXboxButton::Back},
      {6, TXboxButton::LeftThumb},    {7, TXboxButton::RightThumb},    {8, TXboxButton::LeftShoulder},
      {9, TXboxButton::RightShoulder}, {10, TXboxButton::Guide},       {11, TXboxButton::A},
      {12, TXboxButton::B},           {13, TXboxButton::X},            {14, TXboxButton::Y},
  };
  auto api = std::make_shared<TRecordingViGEmApi>();
  TXboxController xbox(api);
  ASSERT_TRUE(xbox.SendReport());
  EXPECT_EQ(api->LastXbox, TXboxState{}) << "a new pad shows nothing held and its sticks centred";
  for (const auto& c : buttons) {
    SCOPED_TRACE(c.Index);
    ASSERT_TRUE(xbox.SetButton(true, c.Index));
    ASSERT_TRUE(xbox.SendReport());
    TXboxState expected;
    expected.Buttons.Set(c.Button, true);
    EXPECT_EQ(api->LastXbox, expected);
    ASSERT_TRUE(xbox.SetButton(false, c.Index));
    ASSERT_TRUE(xbox.SendReport());
    EXPECT_EQ(api->LastXbox, TXboxState{});
  }
  // 15 and 16 are the triggers, all the way or not at all.
  for (int index : {15, 16}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(xbox.SetButton(true, index));
    xbox.SendReport();
    TXboxState expected;
    (index == 15 ? expected.LeftTrigger : expected.RightTrigger) = 255;
    EXPECT_EQ(api->LastXbox, expected);
    ASSERT_TRUE(xbox.SetButton(false, index));
    xbox.SendReport();
    EXPECT_EQ(api->LastXbox, TXboxState{});
  }
  EXPECT_FALSE(xbox.SetButton(true, 17));
  EXPECT_FALSE(xbox.SetButton(true, -1));
}

TEST(ViGEmTest, XboxSticksKeepTheLow16Bits) {
  auto api = std::make_shared<TRecordingViGEmApi>();
  TXboxController xbox(api);
  EXPECT_TRUE(xbox.SetStick(32767, 0));
  EXPECT_TRUE(xbox.SetStick(-32767, 1));
  EXPECT_TRUE(xbox.SetStick(0x1234, 2));
  EXPECT_TRUE(xbox.SetStick(0x12345678, 3));  // low 16 bits kept
  EXPECT_FALSE(xbox.SetStick(1, 4));
  xbox.SendReport();
  EXPECT_EQ(api->LastXbox.Sticks, (std::array<int16_t, 4>{32767, -32767, 0x1234, 0x5678}));
  EXPECT_TRUE(xbox.SetStick(0xFFFF8000, 0));
  xbox.SendReport();
  EXPECT_EQ(api->LastXbox.Sticks[0], -32768);
}

TEST(ViGEmTest, DS4StartsCentredWithButtonTable) {
  auto api = std::make_shared<TRecordingViGEmApi>();
  TDualShockController ds4(api);
  ds4.SendReport();
  const TDS4State neutral;
  EXPECT_EQ(neutral.Sticks, (std::array<uint8_t, 4>{128, 128, 128, 128}));
  EXPECT_EQ(neutral.DPad, THatDirection::Centred);
  EXPECT_TRUE(neutral.Buttons.Empty());
  EXPECT_EQ(api->LastDS4, neutral);

  struct TCase {
    int Index;
    TDS4Button Button;
  };
  const TCase cases[] = {
      {4, TDS4Button::R3},        {5, TDS4Button::L3},      {6, TDS4Button::Options}, {7, TDS4Button::Share},
      {8, TDS4Button::R2},        {9, TDS4Button::L2},      {10, TDS4Button::R1},     {11, TDS4Button::L1},
      {12, TDS4Button::Triangle}, {13, TDS4Button::Circle}, {14, TDS4Button::Cross},  {15, TDS4Button::Square},
      {16, TDS4Button::PS},       {17, TDS4Button::TouchpadClick},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    ASSERT_TRUE(ds4.SetButton(true, c.Index));
    ds4.SendReport();
    TDS4State expected;
    expected.Buttons.Set(c.Button, true);
    EXPECT_EQ(api->LastDS4, expected);
    ASSERT_TRUE(ds4.SetButton(false, c.Index));
    ds4.SendReport();
    EXPECT_EQ(api->LastDS4, neutral);
  }
  EXPECT_FALSE(ds4.SetButton(true, 18));
  EXPECT_FALSE(ds4.SetButton(true, -1));
  EXPECT_TRUE(ds4.SetStick(0x1FF, 3));  // low 8 bits kept
  EXPECT_FALSE(ds4.SetStick(1, -1));
  EXPECT_FALSE(ds4.SetStick(1, 4));
  ds4.SendReport();
  EXPECT_EQ(api->LastDS4.Sticks, (std::array<uint8_t, 4>{128, 128, 128, 0xFF}));
}

TEST(ViGEmTest, DS4DPadRules) {
  // Directions by button index: 0 up (N), 1 down (S), 2 left (W), 3 right (E).
  using D = THatDirection;
  struct TCase {
    std::vector<int> Held;
    THatDirection DPad;
  };
  const TCase cases[] = {
      {{}, D::Centred}, {{0}, D::N},      {{3}, D::E},      {{1}, D::S},    {{2}, D::W},
      {{0, 3}, D::NE},  {{3, 1}, D::SE},  {{1, 2}, D::SW},  {{0, 2}, D::NW}, {{0, 1}, D::S},
      {{2, 3}, D::W},   {{0, 1, 2, 3}, D::NW}, {{0, 3, 1}, D::NE},
  };
  auto api = std::make_shared<TRecordingViGEmApi>();
  TDualShockController ds4(api);
  ds4.SetButton(true, 12);  // triangle stays held beside the D-pad
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "held " << c.Held.size() << ", expected " << HatDirectionName(c.DPad));
    for (int i = 0; i < 4; ++i) ds4.SetButton(false, i);
    for (int i : c.Held) ds4.SetButton(true, i);
    ds4.SendReport();
    EXPECT_EQ(api->LastDS4.DPad, c.DPad);
    EXPECT_TRUE(api->LastDS4.Buttons[TDS4Button::Triangle]);
    EXPECT_EQ(DS4DPad(ds4.Directions()), c.DPad);
  }
}

// Sums are held to -1..1 before scaling. Xbox values fit Sum x 32767 rounded away from zero, so
// 0.5 gives 16383.5 and then 16384, and the lowest value is -32767. The DualShock rows fit 128 +
// Sum x 128, held to 0..255: 0.5 gives 192, and 1.0 would give 256 and is held to 255.
TEST(ViGEmTest, StickScaling) {
  struct TCase {
    float Sum;
    int32_t Xbox, DS4;
  };
  const TCase cases[] = {
      {0.0f, 0, 128},   {0.5f, 16384, 192}, {-0.5f, -16384, 64}, {1.0f, 32767, 255},
      {-1.0f, -32767, 0}, {2.0f, 32767, 255}, {-3.0f, -32767, 0}, {0.25f, 8192, 160},
      {-0.00001f, 0, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sum);
    EXPECT_EQ(ScaleXboxStick(c.Sum), c.Xbox);
    EXPECT_EQ(ScaleDS4Stick(c.Sum), c.DS4);
  }
}

}  // namespace
}  // namespace kestrova
