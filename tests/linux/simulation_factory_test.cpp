/*
 * Checks how a backend choice such as "log:<path>", "uinput", "xtest" or "auto" becomes an input
 * service, and which error or warning comes out when it cannot. The tests create a setup from the
 * choice string and look at its backend name, service and log, or at the text of the exception.
 * Some of them change DISPLAY for the whole process and put it back afterwards, so they must not
 * run in parallel threads.
 */
#include "output/simulation_factory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace kestrova {
namespace {

// Really opens the device instead of asking for access rights, since an open can fail even where
// the permissions allow it. Non-blocking, and closed at once.
bool UinputOpens() {
  int fd = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// An empty result means that the choice worked; the setup it made is destroyed straight away.
// Exceptions of other types pass through and fail the test.
std::string ErrorOf(const std::string& choice) {
  try {
    CreateInputSimulation(choice);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(SimulationFactory, LogToAFileSharesItsLog) {
  std::string path = testing::TempDir() + "kestrova_factory_log.jsonl";
  std::remove(path.c_str());
  auto setup = CreateInputSimulation("log:" + path);
  EXPECT_EQ(setup.Backend, "log");
  ASSERT_TRUE(setup.Service);
  ASSERT_TRUE(setup.Log);
  setup.Service->KeyDown(0x001E0000);
  setup.Service->SendQueue();
  // Written through the shared log and not through the service, yet it must land in the same file
  // after the service's lines.
  setup.Log->WriteLine(R"({"dev":"vjoy"})");
  // Lets go of the service and the log before the file is read, so that text still buffered in
  // them can reach it.
  setup = {};
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // The code is logged in decimal: 0x001E0000 is 30 * 65536 = 1966080.
  EXPECT_EQ(text.str(),
            "{\"dev\":\"input\",\"op\":\"KeyDown\",\"code\":1966080}\n"
            "{\"dev\":\"input\",\"op\":\"SendQueue\",\"count\":1}\n"
            "{\"dev\":\"vjoy\"}\n");
  std::remove(path.c_str());
}

TEST(SimulationFactory, ClearErrorsForUnusableChoices) {
  EXPECT_NE(ErrorOf("joystick").find("Unknown output backend \"joystick\""), std::string::npos);
  EXPECT_NE(ErrorOf("log:").find("needs a file name"), std::string::npos);
  EXPECT_NE(ErrorOf("log:/nonexistent-dir/x.jsonl").find("/nonexistent-dir/x.jsonl"), std::string::npos);
  if (!UinputOpens()) {
    EXPECT_NE(ErrorOf("uinput").find("The uinput output backend is not usable"), std::string::npos);
  }

  const char* display = std::getenv("DISPLAY");
  // A copy, because setenv and unsetenv may invalidate the pointer that getenv returned.
  std::string saved = display ? display : "";
  ::setenv("DISPLAY", ":9876", 1);  // no server there
  EXPECT_NE(ErrorOf("xtest").find("The xtest output backend is not usable: Cannot open the X display :9876"),
            std::string::npos);
  if (display)
    ::setenv("DISPLAY", saved.c_str(), 1);
  else
    ::unsetenv("DISPLAY");
}

TEST(SimulationFactory, AutoFallsBackToTheLogWithOneWarning) {
  if (UinputOpens()) GTEST_SKIP() << "/dev/uinput is usable here, so auto never falls back";
  const char* display = std::getenv("DISPLAY");
  std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  std::ostringstream warnings;
  auto setup = CreateInputSimulation("auto", warnings);
  // If DISPLAY was not set before, it is already as it was and needs no restoring.
  if (display) ::setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(setup.Backend, "log");
  EXPECT_TRUE(setup.Log);
  std::string text = warnings.str();
  EXPECT_NE(text.find("uinput"), std::string::npos) << text;
  EXPECT_NE(text.find("X display"), std::string::npos) << text;
  EXPECT_NE(text.find("standard output"), std::string::npos) << text;
  // The reasons for passing over uinput and X and the place the log goes to share one line, so one
  // newline is expected.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST(SimulationFactory, RegisterMakesTheServiceFindable) {
  TPlatformServices services;
  auto setup = CreateInputSimulation("log:/dev/null");
  RegisterInputSimulation(setup.Service, services);
  EXPECT_EQ(services.Get<IFMXInputSimulationService>(IID_IFMXInputSimulationService), setup.Service);
  // Registering null takes the service out again, so the lookup gives null and not the earlier
  // service.
  RegisterInputSimulation(nullptr, services);
  EXPECT_EQ(services.Get<IFMXInputSimulationService>(IID_IFMXInputSimulationService), nullptr);
}

}  // namespace
}  // namespace kestrova
