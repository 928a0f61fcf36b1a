/*
 * Checks how a choice string becomes an output backend: "auto" gives the SendInput simulation
 * without a log, "log:" plus a path gives one that writes to that file, and the two unusable
 * choices throw.
 */
#include "output/simulation_factory.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fake_libraries.h"
#include "output/windows/win_input_simulation.h"

namespace kestrova {
namespace {

using namespace testing_win;

TEST(WinSimulationFactoryTest, AutoIsSendInput) {
  auto setup = CreateInputSimulation("auto");
  EXPECT_EQ(setup.Backend, "sendinput");
  EXPECT_EQ(setup.Log, nullptr);
  EXPECT_NE(dynamic_cast<TWinInputSimulation*>(setup.Service.get()), nullptr);
}

TEST(WinSimulationFactoryTest, LogToAFile) {
  TTempFolder folder;
  const std::string path = Narrow(folder.Path + L"\\out.log");
  {
    // The inner scope ends the setup before the file is opened for reading, so the check doesn't
    // depend on when a live log is flushed.
    auto setup = CreateInputSimulation("log:" + path);
    EXPECT_EQ(setup.Backend, "log");
    ASSERT_NE(setup.Log, nullptr);
    setup.Service->KeyDown(0x001E0000);
    setup.Service->SendQueue();
  }
  std::ifstream in(path);
  std::string first;
  ASSERT_TRUE(std::getline(in, first));
  EXPECT_NE(first.find("KeyDown"), std::string::npos) << first;
}

TEST(WinSimulationFactoryTest, UnknownChoicesAreErrors) {
  EXPECT_THROW(CreateInputSimulation("xtest"), std::runtime_error);
  EXPECT_THROW(CreateInputSimulation("log:"), std::runtime_error);
}

}  // namespace
}  // namespace kestrova
