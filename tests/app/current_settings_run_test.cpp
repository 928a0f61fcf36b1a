// The headless runner starts from what was set in the window (the active profile, which is the
// current-settings file of earlier versions the first time) and applies a settings file named on
// its command line over it; it only reads them.

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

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
using testing::SettingsWithA;
using testing::TProgram;
using testing::WaitForText;

TEST(CurrentSettingsRun, TheHeadlessRunnerStartsFromWhatTheWindowSetAndANamedFileGoesOverIt) {
  std::string pattern = (fs::temp_directory_path() / "kestrova-current-XXXXXX").string();
  const fs::path folder = mkdtemp(pattern.data());
  fs::create_directories(folder / "config" / "kestrova");
  // A types B (0x30) as set in the window; the shared file makes it C (0x2E).
  std::ofstream(folder / "config" / "kestrova" / "Current settings.xml") << SettingsWithA("3145728");
  std::ofstream(folder / "shared.xml") << SettingsWithA("3014656");
  struct TCase {
    const char* Label;
    bool Named;
    std::string Code;
    const char* Told;
  };
  const TCase cases[] = {
      {"nothing named", false, "3145728", "kestrova: profile \"Default\" is active\n"},
      {"a file named", true, "3014656", "settings loaded from"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    const std::string log = (folder / "output.log").string();
    fs::remove(log);
    std::vector<std::string> args = {"--headless", "--client", "homebrew", "--port", "0", "--output", "log:" + log};
    if (c.Named) args.insert(args.end(), {"--settings", (folder / "shared.xml").string()});
    TProgram program(args, {"/usr/bin/env", "XDG_CONFIG_HOME=" + (folder / "config").string()});
    ASSERT_EQ(program.ReadLine(), "IP address to use in the homebrew:") << program.Errors();
    const std::string address = program.ReadLine();
    SendDatagram(static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1))),
                 R"({"wiiUGamePad":{"hold":32768}})");
    EXPECT_TRUE(WaitForText(log, R"("op":"KeyDown","code":)" + c.Code + "}")) << ReadFile(log);
    kill(program.Pid, SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_NE(program.Errors().find(c.Told), std::string::npos) << program.Errors();
    // The runner only reads them: the file of earlier versions and the profile made from it.
    EXPECT_EQ(ReadFile((folder / "config" / "kestrova" / "Current settings.xml").string()), SettingsWithA("3145728"));
    EXPECT_EQ(ReadFile((folder / "config" / "kestrova" / "profiles" / "Default.xml").string()), SettingsWithA("3145728"));
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// The window keeps a change on the disk while it runs, whole: a kill -9 right after finds a file
// that loads, with the change in it.
TEST(CurrentSettingsRun, AWindowKilledRightAfterAChangeLeavesItsChangeOnTheDisk) {
#ifndef KESTROVA_BINARY_HAS_WINDOW
  GTEST_SKIP() << "this build of the program has no window";
#endif
  std::string pattern = (fs::temp_directory_path() / "kestrova-current-XXXXXX").string();
  const fs::path folder = mkdtemp(pattern.data());
  std::ofstream(folder / "shared.xml") << SettingsWithA("3145728");
  const fs::path current = folder / "config" / "kestrova" / "profiles" / "Default.xml";
  // Applying the named file at start is the change.
  TProgram program({"--settings", (folder / "shared.xml").string(), "--output", "log:/dev/null"},
                   {"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (folder / "config").string()});
  bool kept = false;
  for (int i = 0; i < 500 && !kept; ++i) {
    kept = ReadFile(current.string()).find("value=\"3145728\"") != std::string::npos;
    if (!kept) usleep(20000);
  }
  kill(program.Pid, SIGKILL);
  program.Wait();
  EXPECT_TRUE(kept) << program.Errors();
  const std::string text = ReadFile(current.string());
  EXPECT_NE(text.find("</Setting>"), std::string::npos) << text;
  for (const auto& entry : fs::directory_iterator(current.parent_path()))
    EXPECT_EQ(entry.path().extension(), ".xml") << "a half-written file was left: " << entry.path();
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace kestrova
