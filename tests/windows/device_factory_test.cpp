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
  std::string vjoyBackend, padBackend;
  auto log = std::make_shared<TOutputLog>(std::tmpfile());
  {
    auto vjoy = CreateVJoy("auto", log, &vjoyBackend);
    auto pads = CreateViGEmApi("auto", log, &padBackend);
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
  std::string backend;
  auto log = std::make_shared<TOutputLog>(std::tmpfile());
  EXPECT_NE(CreateVJoyApi("auto", log, &backend), nullptr);
  EXPECT_EQ(backend, "log");
  EXPECT_NE(CreateViGEmApi("auto", log, &backend), nullptr);
  EXPECT_EQ(backend, "log");
  EXPECT_EQ(CreateVJoyApi("auto", nullptr, &backend), nullptr);
  EXPECT_EQ(backend, "none");
  EXPECT_EQ(CreateViGEmApi("library", log, &backend), nullptr);
  EXPECT_EQ(backend, "none");
  EXPECT_THROW(CreateVJoyApi("uinput", nullptr), std::runtime_error);
}

}  // namespace
}  // namespace kestrova
