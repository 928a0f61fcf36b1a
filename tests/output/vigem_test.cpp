/*
 * Drives TXboxController and TDualShockController against a fake ViGEm client library that logs
 * its calls and keeps the last report. The pads share one client stored in the api object and
 * counted by ViGEmClientUsers: the first pad connects it and the last one to go releases it.
 * SetButton and SetStick change a pad's state, and SendReport hands that state to the library as
 * raw bytes, which the tests compare. The remaining tests cover failures while plugging in and the
 * scaling of stick sums.
 */
#include "output/vigem.h"

#include <gtest/gtest.h>

#include <cstring>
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

  // The order of entries matters, as tests compare the whole list. They clear it between phases to
  // look at one phase alone.
  TCalls Calls;
  std::vector<uint8_t> LastReport;
  int Clients = 0;  // handed-out client counter, for fresh handles

  void* vigem_alloc() override {
    Calls.push_back("alloc");
    if (!Script.AllocOk) return nullptr;
    // The first client is named 101 and the next 102, so a log shows whether a pad shared a client
    // or made its own. A failed alloc uses up no number.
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
    // Target 1 is the Xbox pad; any other handle gets the DualShock answer.
    bool ok = target == Handle(1) ? Script.X360AddOk : Script.DS4AddOk;
    return ok ? VIGEM_ERROR_NONE : 0xE0000002;
  }
  uint32_t vigem_target_remove(void* client, void* target) override {
    Calls.push_back("remove " + Name(client) + " " + Name(target));
    return VIGEM_ERROR_NONE;
  }
  uint32_t vigem_target_x360_update(void* client, void* target, const uint8_t (&report)[12]) override {
    Calls.push_back("x360_update " + Name(client) + " " + Name(target));
    // Copied here because the report is passed by reference and tests read it after the call has
    // returned.
    LastReport.assign(report, report + 12);
    return VIGEM_ERROR_NONE;
  }
  uint32_t vigem_target_ds4_update_ex(void* client, void* target, const uint8_t (&report)[63]) override {
    Calls.push_back("ds4_update_ex " + Name(client) + " " + Name(target));
    LastReport.assign(report, report + 63);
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
  // One alloc and one connect serve both pads; the second pad adds its target to client 101.
  EXPECT_EQ(api->Calls, (TCalls{"alloc", "connect 101", "x360_alloc", "add 101 1", "ds4_alloc", "add 101 2"}));

  api->Calls.clear();
  ds4.reset();
  // A target is removed from the client before it is freed. The client itself stays, because the
  // Xbox pad still counts as a user.
  EXPECT_EQ(api->Calls, (TCalls{"remove 101 2", "target_free 2"}));
  // The Xbox pad keeps working on the shared client.
  api->Calls.clear();
  EXPECT_TRUE(xbox->SetButton(true, 11));
  EXPECT_TRUE(xbox->SendReport());
  EXPECT_EQ(api->Calls, (TCalls{"x360_update 101 1"}));
  EXPECT_EQ(api->LastReport[0], 0x00);
  EXPECT_EQ(api->LastReport[1], 0x10);

  api->Calls.clear();
  xbox.reset();
  // The last pad takes down its own target first, as removal needs a connected client, and then
  // disconnects and frees the client.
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

struct TButtonCase {
  int Index;
  int Offset;      // byte of the report that changes
  uint8_t Value;   // its value while pressed
};

// Indexes 0 to 7 are the bits of byte 0 in order. Byte 1 goes on with 8 to 10, then skips 0x08, so
// index 11 is 0x10. Indexes 15 and 16 are the triggers, which fill a whole byte with 0xFF.
TEST(ViGEmTest, XboxButtonsAndTriggers) {
  const TButtonCase cases[] = {
      {0, 0, 0x01},  {1, 0, 0x02},  {2, 0, 0x04},  {3, 0, 0x08},  {4, 0, 0x10},  {5, 0, 0x20},
      {6, 0, 0x40},  {7, 0, 0x80},  {8, 1, 0x01},  {9, 1, 0x02},  {10, 1, 0x04}, {11, 1, 0x10},
      {12, 1, 0x20}, {13, 1, 0x40}, {14, 1, 0x80}, {15, 2, 0xFF}, {16, 3, 0xFF},
  };
  auto api = std::make_shared<TRecordingViGEmApi>();
  TXboxController xbox(api);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    ASSERT_TRUE(xbox.SetButton(true, c.Index));
    ASSERT_TRUE(xbox.SendReport());
    std::vector<uint8_t> expected(12, 0);
    expected[c.Offset] = c.Value;
    // Comparing the full report also catches a button that touches some other byte. The release
    // below must bring back all zeros, as the next row reuses this pad.
    EXPECT_EQ(api->LastReport, expected);
    ASSERT_TRUE(xbox.SetButton(false, c.Index));
    ASSERT_TRUE(xbox.SendReport());
    EXPECT_EQ(api->LastReport, std::vector<uint8_t>(12, 0));
  }
  EXPECT_FALSE(xbox.SetButton(true, 17));
  EXPECT_FALSE(xbox.SetButton(true, -1));
}

// Axis n takes bytes 4 + 2n and 5 + 2n, low byte first. For example, -32767 is 0x8001 and is sent
// as 01 80, and 0x12345678 is cut to 0x5678 and sent as 78 56.
TEST(ViGEmTest, XboxSticksAreLittleEndian16Bit) {
  auto api = std::make_shared<TRecordingViGEmApi>();
  TXboxController xbox(api);
  EXPECT_TRUE(xbox.SetStick(32767, 0));
  EXPECT_TRUE(xbox.SetStick(-32767, 1));
  EXPECT_TRUE(xbox.SetStick(0x1234, 2));
  EXPECT_TRUE(xbox.SetStick(0x12345678, 3));  // low 16 bits kept
  EXPECT_FALSE(xbox.SetStick(1, 4));
  xbox.SendReport();
  EXPECT_EQ(api->LastReport, (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0x7F, 0x01, 0x80, 0x34, 0x12, 0x78, 0x56}));
}

// At rest the four stick bytes are 0x80 and the low bits of byte 4 hold 8, the centred D-pad.
// Buttons 12 to 15 share that byte, so pressing 12 gives 0x80 | 8 = 0x88.
TEST(ViGEmTest, DS4StartsCentredWithButtonTable) {
  auto api = std::make_shared<TRecordingViGEmApi>();
  TDualShockController ds4(api);
  ds4.SendReport();
  std::vector<uint8_t> neutral(63, 0);
  neutral[0] = neutral[1] = neutral[2] = neutral[3] = 0x80;
  neutral[4] = 8;
  EXPECT_EQ(api->LastReport, neutral);

  // index -> (offset, value) with the D-pad left centred
  const TButtonCase cases[] = {
      {4, 5, 0x80},  {5, 5, 0x40},  {6, 5, 0x20},  {7, 5, 0x10},  {8, 5, 0x08},  {9, 5, 0x04},
      {10, 5, 0x02}, {11, 5, 0x01}, {12, 4, 0x88}, {13, 4, 0x48}, {14, 4, 0x28}, {15, 4, 0x18},
      {16, 6, 0x01}, {17, 6, 0x02},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    ASSERT_TRUE(ds4.SetButton(true, c.Index));
    ds4.SendReport();
    auto expected = neutral;
    expected[c.Offset] = c.Value;
    EXPECT_EQ(api->LastReport, expected);
    ASSERT_TRUE(ds4.SetButton(false, c.Index));
    ds4.SendReport();
    EXPECT_EQ(api->LastReport, neutral);
  }
  EXPECT_FALSE(ds4.SetButton(true, 18));
  // An oversized value is cut, not refused: 0x1FF becomes 0xFF. A bad axis index is refused.
  EXPECT_TRUE(ds4.SetStick(0x1FF, 3));  // low 8 bits kept
  EXPECT_FALSE(ds4.SetStick(1, -1));
  ds4.SendReport();
  EXPECT_EQ(api->LastReport[3], 0xFF);
}

// Values run clockwise from 0 for up to 7 for up-left, with 8 for centred. Opposites don't cancel:
// up with down gives down (4), and left with right gives left (6). A diagonal can win over that,
// as up, right and down together give up-right (1).
TEST(ViGEmTest, DS4DPadRules) {
  // Directions by button index: 0 up (N), 1 down (S), 2 left (W), 3 right (E).
  struct TCase {
    std::vector<int> Held;
    uint8_t Value;
  };
  const TCase cases[] = {
      {{}, 8},        {{0}, 0},       {{3}, 2},       {{1}, 4},       {{2}, 6},    {{0, 3}, 1},
      {{3, 1}, 3},    {{1, 2}, 5},    {{0, 2}, 7},    {{0, 1}, 4},    {{2, 3}, 6}, {{0, 1, 2, 3}, 7},
      {{0, 3, 1}, 1},
  };
  auto api = std::make_shared<TRecordingViGEmApi>();
  TDualShockController ds4(api);
  ds4.SetButton(true, 12);  // triangle keeps bit 7 of the low byte set
  for (const auto& c : cases) {
    // All four directions are released first, so that nothing held in the previous row leaks into
    // this one.
    for (int i = 0; i < 4; ++i) ds4.SetButton(false, i);
    for (int i : c.Held) ds4.SetButton(true, i);
    ds4.SendReport();
    EXPECT_EQ(api->LastReport[4], 0x80 | c.Value) << "held " << c.Held.size();
    EXPECT_EQ(DS4DPadValue(ds4.Directions), c.Value);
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
