// The real program, headless, follows the program in front on an Xvfb of the test's own, where the
// test plays the window manager: a homebrew console holds a button over UDP while the windows of
// two test programs take turns in front, and the output log shows each switch let go of the old
// profile's key before the new profile's key goes down.

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "program_process.h"
#include "xvfb_server.h"

// Xlib's macros clash with other headers, so X comes last.
#include "x11_windows.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::SendDatagram;
using testing::SettingsWithA;
using testing::TProgram;
using testing::WaitForText;

const std::string kRacer = KESTROVA_FG_RACER;
const std::string kPuzzle = KESTROVA_FG_PUZZLE;

// Waits (bounded) until the file holds text after its first from bytes.
bool WaitForTextAfter(const std::string& path, size_t from, const std::string& text) {
  for (int i = 0; i < 500; ++i) {
    const std::string all = ReadFile(path);
    if (all.size() > from && all.find(text, from) != std::string::npos) return true;
    usleep(10000);
  }
  return false;
}

std::string Key(const char* op, const std::string& code) { return std::string(R"("op":")") + op + R"(","code":)" + code + "}"; }

class ProfileSwitchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string binary = FindXvfb();
    if (binary.empty()) GTEST_SKIP() << "Xvfb is not installed: this test needs it (scripts/setup installs xvfb)";
    Server = std::make_unique<TXvfb>(binary);
    ASSERT_FALSE(Server->Name.empty()) << "Xvfb did not start";
    // For the test programs' windows.
    Display.Set("DISPLAY", Server->Name.c_str());
    Manager = std::make_unique<TWindowManager>(Server->Name);
    ASSERT_TRUE(Manager->Handle);
    Manager->Activate(0);
    std::string pattern = (fs::temp_directory_path() / "kestrova-switch-run-XXXXXX").string();
    Folder = mkdtemp(pattern.data());
    fs::create_directories(Profiles());
  }
  void TearDown() override {
    std::error_code ec;
    if (!Folder.empty()) fs::remove_all(Folder, ec);
  }
  fs::path Profiles() const { return Folder / "config" / "kestrova" / "profiles"; }
  std::vector<std::string> Environment(const char* sessionType = "x11") const {
    return {"/usr/bin/env",           "-u", "WAYLAND_DISPLAY", "DISPLAY=" + Server->Name,
            std::string("XDG_SESSION_TYPE=") + sessionType,
            "XDG_CONFIG_HOME=" + (Folder / "config").string()};
  }

  std::unique_ptr<TXvfb> Server;
  TEnvironment Display;
  std::unique_ptr<TWindowManager> Manager;
  fs::path Folder;
};

TEST_F(ProfileSwitchRun, TheProgramInFrontSwitchesAndEachSwitchLetsGoFirst) {
  const std::string x = "2949120", y = "1376256", z = "2883584";
  std::ofstream(Profiles() / "Default.xml") << SettingsWithA(x);
  std::ofstream(Profiles() / "Racing.xml") << SettingsWithA(y, "<Program class=\"Racer\"/>");
  std::ofstream(Profiles() / "Puzzles.xml")
      << SettingsWithA(z, "<Program exe=\"" + fs::path(kPuzzle).filename().string() + "\"/>");
  TWindowProgram racer(kRacer, {"racer", "Racer"});
  TWindowProgram puzzle(kPuzzle, {"puzzle", "Puzzle"});
  TWindowProgram other(kRacer, {"launcher", "RacerLauncher"});
  ASSERT_TRUE(racer.Id && puzzle.Id && other.Id);

  const std::string log = (Folder / "output.log").string();
  TProgram program({"--headless", "--client", "homebrew", "--port", "0", "--output", "log:" + log}, Environment());
  ASSERT_EQ(program.ReadLine(), "IP address to use in the homebrew:") << program.Errors();
  const std::string address = program.ReadLine();
  const uint16_t port = static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
  EXPECT_NE(program.ReadErrorLineStartingWith("kestrova: profile \"Default\" is active"), "") << program.Errors();
  const std::string held = R"({"wiiUGamePad":{"hold":32768}})";
  SendDatagram(port, held);
  ASSERT_TRUE(WaitForText(log, Key("KeyDown", x))) << ReadFile(log);

  struct TStep {
    Window Front;
    const char* Line;   // what the program says
    std::string Up, Down;  // the key let go, then the key the button types from then on
  };
  const TStep steps[] = {
      {racer.Id, "profile \"Racing\" is active (kestrova_fg_racer is in front)", x, y},
      {puzzle.Id, "profile \"Puzzles\" is active (kestrova_fg_puzzle is in front)", y, z},
      {other.Id, "profile \"Default\" is active (kestrova_fg_racer is in front)", z, x},
      {racer.Id, "profile \"Racing\" is active (kestrova_fg_racer is in front)", x, y},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Line);
    const size_t before = ReadFile(log).size();
    Manager->Activate(step.Front);
    EXPECT_EQ(program.ReadErrorLineStartingWith("kestrova: profile "), std::string("kestrova: ") + step.Line);
    // Let go at the switch, while the console still holds the button.
    ASSERT_TRUE(WaitForTextAfter(log, before, Key("KeyUp", step.Up))) << ReadFile(log);
    // Let go and pressed again: the new profile's key.
    SendDatagram(port, R"({"wiiUGamePad":{"hold":0}})");
    SendDatagram(port, held);
    ASSERT_TRUE(WaitForTextAfter(log, before, Key("KeyDown", step.Down))) << ReadFile(log);
    const std::string after = ReadFile(log).substr(before);
    const size_t up = after.find(Key("KeyUp", step.Up)), down = after.find(Key("KeyDown", step.Down));
    ASSERT_NE(up, std::string::npos) << after;
    EXPECT_LT(up, down) << after;
    EXPECT_EQ(after.find(Key("KeyDown", step.Up)), std::string::npos) << after;
  }
  kill(program.Pid, SIGTERM);
  EXPECT_EQ(program.Wait(), 0) << program.Errors();
  // The run only read the profiles.
  EXPECT_EQ(ReadFile((Profiles() / "Default.xml").string()), SettingsWithA(x));
}

TEST_F(ProfileSwitchRun, OnWaylandTheRunSaysSwitchingIsNotAvailable) {
  std::ofstream(Profiles() / "Racing.xml") << SettingsWithA("1376256", "<Program class=\"Racer\"/>");
  TProgram program({"--headless", "--client", "homebrew", "--port", "0", "--output", "log:/dev/null"},
                   Environment("wayland"));
  EXPECT_EQ(program.ReadErrorLineStartingWith("kestrova: Automatic switching"),
            "kestrova: Automatic switching needs an X11 desktop; on Wayland it is not available.");
  ASSERT_EQ(program.ReadLine(), "IP address to use in the homebrew:") << program.Errors();
  kill(program.Pid, SIGTERM);
  EXPECT_EQ(program.Wait(), 0) << program.Errors();
}

}  // namespace
}  // namespace kestrova
