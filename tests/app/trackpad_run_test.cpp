// The GamePad's touch screen as a trackpad, sent by a homebrew program over real UDP on 127.0.0.1
// the way such senders write it: the touch point without the Wii U page's tpValidity.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "program_process.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::SendDatagram;
using testing::TProgram;
using testing::WaitForText;

struct TMotion {
  int X = 0, Y = 0, Downs = 0;
};

// The pointer motion and left-button presses of an output log.
TMotion MotionIn(const std::string& log) {
  TMotion m;
  static const std::regex move(R"re("op":"MouseMove","x":(-?\d+),"y":(-?\d+))re");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), move); it != std::sregex_iterator(); ++it) {
    m.X += std::stoi((*it)[1]);
    m.Y += std::stoi((*it)[2]);
  }
  for (size_t at = log.find(R"("op":"MouseDown")"); at != std::string::npos; at = log.find(R"("op":"MouseDown")", at + 1))
    ++m.Downs;
  return m;
}

std::string Touch(int down, int x, int y) {
  return R"({"wiiUGamePad":{"hold":0,"tpTouch":)" + std::to_string(down) + R"(,"tpX":)" + std::to_string(x) +
         R"(,"tpY":)" + std::to_string(y) + "}}";
}

TEST(TrackpadRunTest, AHomebrewTouchWithoutValidityMovesThePointer) {
  const fs::path folder = fs::path(::testing::TempDir()) / "kestrova_trackpad_run";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string settings = (folder / "Settings.xml").string(), log = (folder / "output.log").string();
  std::ofstream(settings) << R"(<?xml version="1.0" encoding="utf-8"?>)"
                          << "\n<Setting os=\"Windows\"><WiiUGamePad><Motion><Trackpad enabled=\"true\" "
                             "sensitivity=\"2\"/></Motion></WiiUGamePad></Setting>\n";
  TProgram program({"--headless", "--client", "homebrew", "--port", "0", "--output", "log:" + log,
                    "--pointer-smoothing", "off", "--settings", settings});
  ASSERT_EQ(program.ReadLine(), "IP address to use in the homebrew:") << program.Errors();
  const std::string address = program.ReadLine();
  const uint16_t port = static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));

  // A drag of 100 GamePad pixels right and 20 up; a lost datagram in between changes nothing, as
  // motion is taken between the points that arrive.
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
  for (int i = 0; i <= 10; ++i) {
    SendDatagram(port, Touch(1, 300 + 10 * i, 200 - 2 * i));
    pause();
  }
  for (int i = 0; i < 3; ++i) {
    SendDatagram(port, Touch(0, 400, 180));
    pause();
  }
  // The drag's last motion has come once a later key press is in the log.
  SendDatagram(port, R"({"wiiUGamePad":{"hold":32768}})");
  EXPECT_TRUE(WaitForText(log, R"({"dev":"input","op":"KeyDown","code":1966080})"));

  kill(program.Pid, SIGTERM);
  EXPECT_EQ(program.Wait(), 0) << program.Errors();
  const TMotion moved = MotionIn(ReadFile(log));
  EXPECT_EQ(moved.X, 200) << ReadFile(log);
  EXPECT_EQ(moved.Y, -40) << ReadFile(log);
  EXPECT_EQ(moved.Downs, 0) << "a drag clicks nothing";
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kestrova
