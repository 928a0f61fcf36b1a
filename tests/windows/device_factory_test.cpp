#include "output/device_factory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "fake_libraries.h"

namespace kestrova {
namespace {

using namespace testing_win;

TEST(WinDeviceFactoryTest, AutoTakesTheInstalledLibraries) {
  TTempFolder programFiles;
  TScopedEnv env(L"ProgramW6432", programFiles.Path.c_str());
  programFiles.Place(FakeLibrary(L"vjoy", L"vJoyInterface.dll"), L"vJoy\\x64\\vJoyInterface.dll");
  TScopedDllFolder search(FakeFolder(L"vigem"));
  auto log = std::make_shared<TOutputLog>(std::tmpfile());
  {
    auto [vjoy, vjoyBackend, vjoyNote] = CreateVJoy("auto", log);
    auto [pads, padBackend, padNote] = CreateViGEmApi("auto", log);
    EXPECT_EQ(vjoyBackend, "library");
    EXPECT_EQ(padBackend, "library");
    EXPECT_EQ(vjoy->DeviceId(), 1u);
    TXboxController xbox(pads);
    EXPECT_TRUE(xbox.Available());
  }
}

TEST(WinDeviceFactoryTest, AutoWithoutLibrariesFallsBackToTheLogOrNothing) {
  TTempFolder programFiles;
  TScopedEnv env(L"ProgramW6432", programFiles.Path.c_str());
  auto log = std::make_shared<TOutputLog>(std::tmpfile());
  auto logJoystick = CreateVJoyApi("auto", log);
  EXPECT_NE(logJoystick.Api, nullptr);
  EXPECT_EQ(logJoystick.Backend, "log");
  auto logPads = CreateViGEmApi("auto", log);
  EXPECT_NE(logPads.Api, nullptr);
  EXPECT_EQ(logPads.Backend, "log");
  // Without a log there is nothing to fall back to: the API is null and the backend is none.
  auto noJoystick = CreateVJoyApi("auto", nullptr);
  EXPECT_EQ(noJoystick.Api, nullptr);
  EXPECT_EQ(noJoystick.Backend, "none");
  // An explicit library request does not fall back, even though a log is given.
  auto noPads = CreateViGEmApi("library", log);
  EXPECT_EQ(noPads.Api, nullptr);
  EXPECT_EQ(noPads.Backend, "none");
  EXPECT_THROW(CreateVJoyApi("uinput", nullptr), std::runtime_error);
}

TEST(WinDeviceFactoryTest, MissingPadLibraryIsNamed) {
  // Nothing beside the test program or in the search folders: no ViGEmClient.dll.
  const std::string missing = "needs its client library ViGEmClient.dll, which is missing beside kestrova.exe";
  // Both kinds must give the same note here, since auto has no log to use instead.
  for (const char* kind : {"auto", "library"}) {
    SCOPED_TRACE(kind);
    auto pads = CreateViGEmApi(kind, nullptr);
    EXPECT_EQ(pads.Api, nullptr);
    EXPECT_EQ(pads.Backend, "none");
    EXPECT_EQ(pads.Note, missing);
  }
  // With the library there, or the log chosen instead, nothing is absent.
  TScopedDllFolder search(FakeFolder(L"vigem"));
  auto log = std::make_shared<TOutputLog>(std::tmpfile());
  for (const char* kind : {"auto", "log"}) {
    SCOPED_TRACE(kind);
    auto pads = CreateViGEmApi(kind, log);
    EXPECT_NE(pads.Api, nullptr);
    EXPECT_EQ(pads.Note, "");
  }
}

}  // namespace
}  // namespace kestrova
