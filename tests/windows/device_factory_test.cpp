/*
 * Checks which backend the factory picks for vJoy and ViGEm when a library can be found, when it
 * cannot, and when a log is there to fall back on. Tests first arrange what the loader can find,
 * through ProgramW6432 for vJoy and the DLL search folder for ViGEm, then compare the returned
 * pointer with the reported backend name. The helper objects undo their changes at scope end.
 */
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
    // The inner block destroys the devices while the folder and search path still stand; Windows
    // will not delete a DLL that is still loaded.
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
  // An empty folder takes the place of Program Files, so a vJoy installed on the machine is not
  // picked up.
  TScopedEnv env(L"ProgramW6432", programFiles.Path.c_str());
  std::string backend;
  auto log = std::make_shared<TOutputLog>(std::tmpfile());
  EXPECT_NE(CreateVJoyApi("auto", log, &backend), nullptr);
  EXPECT_EQ(backend, "log");
  EXPECT_NE(CreateViGEmApi("auto", log, &backend), nullptr);
  EXPECT_EQ(backend, "log");
  // With a null log "auto" has nothing to fall back on; "library" below does not take the log it
  // is given.
  EXPECT_EQ(CreateVJoyApi("auto", nullptr, &backend), nullptr);
  EXPECT_EQ(backend, "none");
  EXPECT_EQ(CreateViGEmApi("library", log, &backend), nullptr);
  EXPECT_EQ(backend, "none");
  EXPECT_THROW(CreateVJoyApi("uinput", nullptr), std::runtime_error);
}

TEST(WinDeviceFactoryTest, MissingPadLibraryIsNamed) {
  // Nothing beside the test program or in the search folders: no ViGEmClient.dll.
  const std::string missing = "needs its client library ViGEmClient.dll, which is missing beside kestrova.exe";
  for (const char* kind : {"auto", "library"}) {
    SCOPED_TRACE(kind);
    std::string backend, absent = "unset";
    EXPECT_EQ(CreateViGEmApi(kind, nullptr, &backend, &absent), nullptr);
    EXPECT_EQ(backend, "none");
    EXPECT_EQ(absent, missing);
  }
  // With the library there, or the log chosen instead, nothing is absent.
  TScopedDllFolder search(FakeFolder(L"vigem"));
  auto log = std::make_shared<TOutputLog>(std::tmpfile());
  for (const char* kind : {"auto", "log"}) {
    SCOPED_TRACE(kind);
    std::string absent;
    EXPECT_NE(CreateViGEmApi(kind, log, nullptr, &absent), nullptr);
    EXPECT_EQ(absent, "");
  }
}

}  // namespace
}  // namespace kestrova
