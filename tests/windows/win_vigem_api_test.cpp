/*
 * Pins what the Xbox and DualShock pads ask of the ViGEm client library and which bytes they send.
 * One group of tests loads fake DLLs through TWinViGEmApi::Load, picks their behaviour with
 * KESTROVA_FAKE_VIGEM and compares the logged calls, order included. The other gives the pads a
 * TPackingViGEmApi, which keeps the last packed report for a byte by byte check. In the first
 * group the DLL folder and the scenario have to be set before the library is loaded and a pad is
 * made, and as scoped locals declared earlier they outlast the pads.
 */
#include "output/windows/win_vigem_api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "fake_libraries.h"

namespace kestrova {
namespace {

using namespace testing_win;
using TLines = std::vector<std::string>;

TEST(WinViGEmApiTest, NoLibraryMeansNoPadsAndNoError) {
  EXPECT_EQ(TWinViGEmApi::Load(), nullptr);
  // A null api is a valid argument: the pad is still built and just reports itself unavailable.
  TXboxController xbox(TWinViGEmApi::Load());
  EXPECT_FALSE(xbox.Available());
}

TEST(WinViGEmApiTest, AMissingFunctionStopsWithTheExactMessage) {
  TScopedDllFolder search(FakeFolder(L"vigem_no_ds4_update_ex"));
  try {
    TWinViGEmApi::Load();
    FAIL() << "a library without vigem_target_ds4_update_ex must not load";
  } catch (const std::runtime_error& error) {
    // 127 is ERROR_PROC_NOT_FOUND, the last error Windows sets when GetProcAddress finds no such
    // export.
    EXPECT_STREQ(error.what(), "Error 127: Failed to get the address of the vigem_target_ds4_update_ex function.");
  }
}

TEST(WinViGEmApiTest, NoBusGivesUnavailablePadsWithoutError) {
  TScopedDllFolder search(FakeFolder(L"vigem"));
  TFakeLog log;
  TScopedEnv scenario(L"KESTROVA_FAKE_VIGEM", L"connect=0xE0000001");
  {
    auto api = TWinViGEmApi::Load();
    ASSERT_NE(api, nullptr);
    TXboxController xbox(api);
    TDualShockController ds4(api);
    EXPECT_FALSE(xbox.Available());
    EXPECT_FALSE(ds4.Available());
    EXPECT_FALSE(xbox.SendReport());
    EXPECT_FALSE(ds4.SendReport());
    const std::string problem =
        "needs the ViGEmBus driver, which is not installed; get it from https://github.com/nefarius/ViGEmBus/releases";
    EXPECT_EQ(xbox.Problem(), problem);
    EXPECT_EQ(ds4.Problem(), problem);
  }
  // Each pad gets a client of its own here, because a client that failed to connect is freed at
  // once instead of being shared. It was never connected, so no vigem_disconnect comes before the
  // free, and the pads' destruction at the end of the block adds nothing.
  EXPECT_EQ(log.Lines(), (TLines{"vigem_alloc -> C1", "vigem_connect C1", "vigem_free C1", "vigem_alloc -> C2",
                                 "vigem_connect C2", "vigem_free C2"}));
}

TEST(WinViGEmApiTest, AFailedConnectOrAddSaysWhy) {
  TScopedDllFolder search(FakeFolder(L"vigem"));
  const std::string releases = "get it from https://github.com/nefarius/ViGEmBus/releases";
  struct TCase {
    const wchar_t* Scenario;
    std::string Problem;
  };
  // The scenarios fail at different steps: making the client, connecting it, adding the pad. The
  // empty scenario is the counter-check, where an empty Problem also means that the pad must be
  // available.
  for (const TCase& c : {
           TCase{L"connect=0xE0000001", "needs the ViGEmBus driver, which is not installed; " + releases},
           TCase{L"connect=0xE0000008", "needs a newer ViGEmBus driver than the one installed; " + releases},
           TCase{L"connect=0xE0000009", "could not open the ViGEmBus driver (another program may hold it)"},
           TCase{L"connect=0xE0000017", "could not reach its driver (error 0xE0000017)"},
           TCase{L"alloc=0", "could not be made: its client library is out of memory"},
           TCase{L"add=0xE0000002", "could not be added by its driver (error 0xE0000002)"},
           TCase{L"", ""},
       }) {
    SCOPED_TRACE(Narrow(c.Scenario));
    TScopedEnv scenario(L"KESTROVA_FAKE_VIGEM", c.Scenario);
    TXboxController xbox(TWinViGEmApi::Load());
    EXPECT_EQ(xbox.Available(), c.Problem.empty());
    EXPECT_EQ(xbox.Problem(), c.Problem);
  }
}

TEST(WinViGEmApiTest, PadsShareTheClientAndTheLastOneFreesIt) {
  TScopedDllFolder search(FakeFolder(L"vigem"));
  TFakeLog log;
  auto api = TWinViGEmApi::Load();
  ASSERT_NE(api, nullptr);
  auto xbox = std::make_unique<TXboxController>(api);
  auto ds4 = std::make_unique<TDualShockController>(api);
  api.reset();  // the pads keep the library
  ASSERT_TRUE(xbox->Available());
  ASSERT_TRUE(ds4->Available());
  EXPECT_EQ(log.Lines(), (TLines{"vigem_alloc -> C1", "vigem_connect C1", "vigem_target_x360_alloc -> X1",
                                 "vigem_target_add C1 X1", "vigem_target_ds4_alloc -> D2", "vigem_target_add C1 D2"}));
  log.Clear();

  // Reports cross the library boundary by value, field for field.
  xbox->SetButton(true, 11);
  xbox->SetButton(true, 16);
  xbox->SetStick(ScaleXboxStick(0.5f), 0);
  xbox->SetStick(-32767, 3);
  EXPECT_TRUE(xbox->SendReport());
  ds4->SetButton(true, 0);
  ds4->SetButton(true, 2);
  ds4->SetButton(true, 14);
  ds4->SetButton(true, 17);
  ds4->SetStick(ScaleDS4Stick(0.5f), 1);
  EXPECT_TRUE(ds4->SendReport());
  // In the DS4 bytes, 0.5 on stick axis 1 gives c0, up with left gives 7 in the low half of byte
  // 4, button 14 adds 0x20 there to make 27, and button 17 sets 02 in byte 6. The 9 bytes written
  // out and 54 zero bytes make the 63 of the report.
  EXPECT_EQ(log.Lines(),
            (TLines{"vigem_target_x360_update C1 X1 buttons=4096 lt=0 rt=255 lx=16384 ly=0 rx=0 ry=-32767",
                    "vigem_target_ds4_update_ex C1 D2 80c080802700020000" + std::string(108, '0')}));
  log.Clear();

  ds4.reset();  // the DS4 pad first: the Xbox pad goes on working
  EXPECT_EQ(log.Lines(), (TLines{"vigem_target_remove C1 D2", "vigem_target_free D2"}));
  log.Clear();
  // State is kept between reports: letting go of button 11 clears that bit alone, while the
  // trigger and both sticks are sent again as they were.
  xbox->SetButton(false, 11);
  EXPECT_TRUE(xbox->SendReport());
  EXPECT_EQ(log.Lines(), (TLines{"vigem_target_x360_update C1 X1 buttons=0 lt=0 rt=255 lx=16384 ly=0 rx=0 ry=-32767"}));
  log.Clear();

  xbox.reset();  // the last pad disconnects and frees the client
  EXPECT_EQ(log.Lines(), (TLines{"vigem_target_remove C1 X1", "vigem_target_free X1", "vigem_disconnect C1",
                                 "vigem_free C1"}));
}

// The pads over a library that keeps the bytes the driver would get: each state packed as
// TWinViGEmApi packs it.
class TPackingViGEmApi : public IViGEmApi {
 public:
  // Overwritten by each update of either kind, so a test must send a report before it reads this.
  std::vector<uint8_t> Last;
  // The handles are addresses of private members: distinct and not null, which is enough because
  // nothing here reads through them.
  void* vigem_alloc() override { return &Client; }
  void vigem_free(void*) override {}
  uint32_t vigem_connect(void*) override { return VIGEM_ERROR_NONE; }
  void vigem_disconnect(void*) override {}
  void* vigem_target_x360_alloc() override { return &Xbox; }
  void* vigem_target_ds4_alloc() override { return &DS4; }
  void vigem_target_free(void*) override {}
  uint32_t vigem_target_add(void*, void*) override { return VIGEM_ERROR_NONE; }
  uint32_t vigem_target_remove(void*, void*) override { return VIGEM_ERROR_NONE; }
  uint32_t UpdateXbox(void*, void*, const TXboxState& state) override {
    const TXusbReport report = PackXusbReport(state);
    Last.resize(sizeof report);
    std::memcpy(Last.data(), &report, sizeof report);
    return VIGEM_ERROR_NONE;
  }
  uint32_t UpdateDualShock(void*, void*, const TDS4State& state) override {
    const TDS4ReportEx report = PackDS4ReportEx(state);
    Last.assign(report.ReportBuffer, report.ReportBuffer + sizeof report.ReportBuffer);
    return VIGEM_ERROR_NONE;
  }

 private:
  char Client = 0, Xbox = 0, DS4 = 0;
};

struct TButtonCase {
  int Index;       // the pad's button index
  int Offset;      // byte of the report that changes
  uint8_t Value;   // its value while pressed
};

TEST(WinViGEmApiTest, XboxReportHasABitPerButtonAndTheTriggers) {
  // Bytes 0 and 1 are the button word, low byte first, so index 11 at offset 1 with 0x10 is bit
  // 0x1000. The triggers have a byte each at offsets 2 and 3.
  const TButtonCase cases[] = {
      {0, 0, 0x01},  {1, 0, 0x02},  {2, 0, 0x04},  {3, 0, 0x08},  {4, 0, 0x10},  {5, 0, 0x20},
      {6, 0, 0x40},  {7, 0, 0x80},  {8, 1, 0x01},  {9, 1, 0x02},  {10, 1, 0x04}, {11, 1, 0x10},
      {12, 1, 0x20}, {13, 1, 0x40}, {14, 1, 0x80}, {15, 2, 0xFF}, {16, 3, 0xFF},
  };
  auto api = std::make_shared<TPackingViGEmApi>();
  TXboxController xbox(api);
  ASSERT_TRUE(xbox.SendReport());
  EXPECT_EQ(api->Last, std::vector<uint8_t>(12, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    ASSERT_TRUE(xbox.SetButton(true, c.Index));
    ASSERT_TRUE(xbox.SendReport());
    std::vector<uint8_t> expected(12, 0);
    expected[c.Offset] = c.Value;
    EXPECT_EQ(api->Last, expected);
    ASSERT_TRUE(xbox.SetButton(false, c.Index));
    ASSERT_TRUE(xbox.SendReport());
    EXPECT_EQ(api->Last, std::vector<uint8_t>(12, 0));
  }
  // All at once: every bit but 0x0800, which no button has.
  for (int index = 0; index <= 16; ++index) xbox.SetButton(true, index);
  xbox.SendReport();
  // 0xF7 in the high byte is 0xFF without 0x08, the gap at 0x0800 between indices 10 and 11.
  EXPECT_EQ(api->Last, (std::vector<uint8_t>{0xFF, 0xF7, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(WinViGEmApiTest, XboxSticksAreLittleEndian16Bit) {
  auto api = std::make_shared<TPackingViGEmApi>();
  TXboxController xbox(api);
  xbox.SetStick(32767, 0);
  xbox.SetStick(-32767, 1);
  xbox.SetStick(0x1234, 2);
  xbox.SetStick(0x12345678, 3);  // low 16 bits kept
  xbox.SendReport();
  // The axes follow from byte 4, two bytes each: -32767 is 0x8001 and goes out as 01 80, and
  // 0x12345678 is cut to 0x5678 and goes out as 78 56.
  EXPECT_EQ(api->Last, (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0x7F, 0x01, 0x80, 0x34, 0x12, 0x78, 0x56}));
}

TEST(WinViGEmApiTest, DS4ReportStartsCentredWithItsButtonBits) {
  auto api = std::make_shared<TPackingViGEmApi>();
  TDualShockController ds4(api);
  ds4.SendReport();
  std::vector<uint8_t> neutral(63, 0);
  neutral[0] = neutral[1] = neutral[2] = neutral[3] = 0x80;
  neutral[4] = 8;  // D-pad centred
  EXPECT_EQ(api->Last, neutral);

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
    // The whole byte is replaced, so the cases for byte 4 carry the centred D-pad's 8 with them:
    // index 12 is 0x80 with 8, thus 0x88.
    expected[c.Offset] = c.Value;
    EXPECT_EQ(api->Last, expected);
    ASSERT_TRUE(ds4.SetButton(false, c.Index));
    ds4.SendReport();
    EXPECT_EQ(api->Last, neutral);
  }
  ds4.SetStick(0x1FF, 3);  // low 8 bits kept
  ds4.SetStick(0, 0);
  ds4.SendReport();
  EXPECT_EQ(api->Last[0], 0x00);
  EXPECT_EQ(api->Last[3], 0xFF);
}

TEST(WinViGEmApiTest, DS4DPadValues) {
  // Directions by button index: 0 up (N), 1 down (S), 2 left (W), 3 right (E).
  struct TCase {
    std::vector<int> Held;
    uint8_t Value;
  };
  // Values run clockwise in eighths from 0 for up, odd ones being diagonals and 8 centred.
  // Opposite directions do not cancel out: up with down gives 4 (down), left with right 6 (left),
  // up, right and down 1 (up-right), and all four 7 (up-left).
  const TCase cases[] = {
      {{}, 8},        {{0}, 0},       {{3}, 2},       {{1}, 4},       {{2}, 6},    {{0, 3}, 1},
      {{3, 1}, 3},    {{1, 2}, 5},    {{0, 2}, 7},    {{0, 1}, 4},    {{2, 3}, 6}, {{0, 1, 2, 3}, 7},
      {{0, 3, 1}, 1},
  };
  auto api = std::make_shared<TPackingViGEmApi>();
  TDualShockController ds4(api);
  ds4.SetButton(true, 12);  // triangle keeps bit 7 of the low byte set
  for (const auto& c : cases) {
    // Directions are held until released, so those of the previous case must be cleared first.
    for (int i = 0; i < 4; ++i) ds4.SetButton(false, i);
    for (int i : c.Held) ds4.SetButton(true, i);
    ds4.SendReport();
    EXPECT_EQ(api->Last[4], 0x80 | c.Value) << "held " << c.Held.size();
    EXPECT_EQ(api->Last[5], 0);
  }
}

}  // namespace
}  // namespace kestrova
