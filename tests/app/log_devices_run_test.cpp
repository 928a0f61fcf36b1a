// The output log of a real run shows the joystick and the pads only once something is bound to
// them, as uinput makes their devices only then: a run that uses keys alone logs keys alone.

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "program_process.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::SendDatagram;
using testing::TProgram;
using testing::WaitForText;

struct TDeviceCase {
  const char* Name;
  const char* Buttons;  // Button elements of the GamePad in the settings file; null: no file
  bool Joystick, Xbox, DualShock;
  bool InLayerOnly = false;  // the device's code is a layer's, which no press here activates
};

bool Logged(const std::string& log, const std::string& dev, const std::string& op) {
  return log.find(R"({"dev":")" + dev + R"(","op":")" + op + "\"") != std::string::npos;
}

TEST(LogDevicesRunTest, JoystickAndPadsAppearInTheLogOnceBound) {
  const TDeviceCase cases[] = {
      {"start-up bindings (keys and mouse)", nullptr, false, false, false},
      {"keys only in a file", R"(<Button name="A" value="1048576"/>)", false, false, false},
      {"A on the Xbox pad's A", R"(<Button name="A" value="8193"/>)", false, true, false},
      {"A on the DualShock 4's cross", R"(<Button name="A" value="16387"/>)", false, false, true},
      {"A on joystick button 1, B on the Xbox pad", R"(<Button name="A" value="4097"/><Button name="B" value="8193"/>)",
       true, true, false},
      {"A's layer 2 on the Xbox pad's A", R"(<Button name="A" value="1048576"><Layer n="2" value="8193"/></Button>)",
       false, true, false, true},
  };
  const fs::path folder = fs::path(::testing::TempDir()) / "kestrova_log_devices_run";
  for (const TDeviceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string settings = (folder / "Settings.xml").string(), log = (folder / "output.log").string();
    std::vector<std::string> args = {"--headless", "--client", "homebrew", "--port", "0", "--output", "log:" + log};
    if (c.Buttons) {
      std::ofstream(settings) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"Windows\"><WiiUGamePad>"
                              << c.Buttons << "</WiiUGamePad></Setting>\n";
      args.insert(args.end(), {"--settings", settings});
    }
    TProgram program(args);
    ASSERT_EQ(program.ReadLine(), "IP address to use in the homebrew:") << program.Errors();
    const std::string address = program.ReadLine();
    const uint16_t port = static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));

    // A, B and X held, then let go; X keeps its start-up key, which tells when each has come.
    SendDatagram(port, R"({"wiiUGamePad":{"hold":57344}})");
    EXPECT_TRUE(WaitForText(log, R"({"dev":"input","op":"KeyDown","code":2949120})"));
    SendDatagram(port, R"({"wiiUGamePad":{"hold":0}})");
    EXPECT_TRUE(WaitForText(log, R"({"dev":"input","op":"KeyUp","code":2949120})"));
    kill(program.Pid, SIGTERM);
    EXPECT_EQ(program.Wait(), 0) << program.Errors();

    const std::string text = ReadFile(log);
    const struct {
      const char* Dev;
      const char* Op;  // what a pass writes for it
      bool Expected;
    } devices[] = {{"vjoy", "SetButton", c.Joystick}, {"xbox", "SendReport", c.Xbox}, {"ds4", "SendReport", c.DualShock}};
    for (const auto& d : devices) {
      EXPECT_EQ(Logged(text, d.Dev, "PlugIn"), d.Expected) << d.Dev << "\n" << text;
      EXPECT_EQ(Logged(text, d.Dev, d.Op), d.Expected) << d.Dev << "\n" << text;
      EXPECT_EQ(text.find(std::string(R"({"dev":")") + d.Dev + "\"") != std::string::npos, d.Expected) << d.Dev;
    }
    // Only the bound pad's button is pressed in its reports.
    if (c.Xbox && !c.InLayerOnly)
      EXPECT_NE(text.find(R"({"dev":"xbox","op":"SendReport","buttons":["A"],)"), std::string::npos) << text;
    if (c.DualShock)
      EXPECT_NE(text.find(R"({"dev":"ds4","op":"SendReport","lx":128,"ly":128,"rx":128,"ry":128,"dpad":"centred","buttons":["Cross"]})"),
                std::string::npos)
          << text;
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kestrova
