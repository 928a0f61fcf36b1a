/*
 * Runs the Xbox and DualShock controllers against fake ViGEm libraries found through a DLL search
 * folder. An environment variable tells the fake how to behave, and a log records the calls it
 * receives. The tests follow a pad from loading the library through connecting and adding it to
 * sending reports and being destroyed. Two pads made from one api share a client, so the order of
 * the logged calls matters as much as their content.
 */
#include "output/windows/win_vigem_api.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fake_libraries.h"

namespace kestrova {
namespace {

using namespace testing_win;
using TLines = std::vector<std::string>;

TEST(WinViGEmApiTest, NoLibraryMeansNoPadsAndNoError) {
  // No fake folder is set here, so Load is expected to return null; the controller accepts that
  // null and simply stays unavailable.
  EXPECT_EQ(TWinViGEmApi::Load(), nullptr);
  TXboxController xbox(TWinViGEmApi::Load());
  EXPECT_FALSE(xbox.Available());
}

TEST(WinViGEmApiTest, AMissingFunctionStopsWithTheExactMessage) {
  TScopedDllFolder search(FakeFolder(L"vigem_no_ds4_update_ex"));
  try {
    TWinViGEmApi::Load();
    FAIL() << "a library without vigem_target_ds4_update_ex must not load";
  } catch (const std::runtime_error& error) {
    // 127 is the Windows error for a procedure not found. A library that is there but lacks a
    // function throws, unlike an absent one, which gives null.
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
  // A client that failed to connect is freed without a disconnect. The failure isn't shared: the
  // second pad allocates C2 and tries again.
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
  // Some codes have a text of their own, while others are printed in hexadecimal inside a general
  // message. The last row, with an empty scenario, is the success case: no problem text and an
  // available pad.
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
  // Held by pointer so that the test can destroy the pads one at a time and in a chosen order.
  auto xbox = std::make_unique<TXboxController>(api);
  auto ds4 = std::make_unique<TDualShockController>(api);
  api.reset();  // the pads keep the library
  ASSERT_TRUE(xbox->Available());
  ASSERT_TRUE(ds4->Available());
  // One allocation and one connect serve both pads; the second pad only adds its target D2 to
  // client C1.
  EXPECT_EQ(log.Lines(), (TLines{"vigem_alloc -> C1", "vigem_connect C1", "vigem_target_x360_alloc -> X1",
                                 "vigem_target_add C1 X1", "vigem_target_ds4_alloc -> D2", "vigem_target_add C1 D2"}));
  log.Clear();

  // Reports cross the library boundary by value, field for field.
  xbox->SetButton(true, 11);
  xbox->SetButton(true, 16);
  // Half deflection is 0.5 * 32767 = 16383.5, which arrives as lx=16384. Button 11 shows up as
  // 4096 in the button mask, while button 16 drives the right trigger to 255.
  xbox->SetStick(ScaleXboxStick(0.5f), 0);
  xbox->SetStick(-32767, 3);
  EXPECT_TRUE(xbox->SendReport());
  ds4->SetButton(true, 0);
  ds4->SetButton(true, 2);
  ds4->SetButton(true, 14);
  ds4->SetButton(true, 17);
  // Half deflection on stick 1 turns the second byte of the report from 80 into c0. The expected
  // text is 18 + 108 = 126 hex digits, so the report is 63 bytes long.
  ds4->SetStick(ScaleDS4Stick(0.5f), 1);
  EXPECT_TRUE(ds4->SendReport());
  EXPECT_EQ(log.Lines(),
            (TLines{"vigem_target_x360_update C1 X1 buttons=4096 lt=0 rt=255 lx=16384 ly=0 rx=0 ry=-32767",
                    "vigem_target_ds4_update_ex C1 D2 80c080802700020000" + std::string(108, '0')}));
  log.Clear();

  ds4.reset();  // the DS4 pad first: the Xbox pad goes on working
  EXPECT_EQ(log.Lines(), (TLines{"vigem_target_remove C1 D2", "vigem_target_free D2"}));
  log.Clear();
  // Reports carry the pad's full state: releasing button 11 clears 4096, while the trigger and
  // both sticks keep the values set earlier.
  xbox->SetButton(false, 11);
  EXPECT_TRUE(xbox->SendReport());
  EXPECT_EQ(log.Lines(), (TLines{"vigem_target_x360_update C1 X1 buttons=0 lt=0 rt=255 lx=16384 ly=0 rx=0 ry=-32767"}));
  log.Clear();

  xbox.reset();  // the last pad disconnects and frees the client
  EXPECT_EQ(log.Lines(), (TLines{"vigem_target_remove C1 X1", "vigem_target_free X1", "vigem_disconnect C1",
                                 "vigem_free C1"}));
}

}  // namespace
}  // namespace kestrova
