// --profile and --list-profiles of the real program: what it prints, its exit status, and the
// profile a headless run drives the output with and remembers for the next start.

#include <signal.h>
#include <stdlib.h>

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

// Each test gets a fresh scratch folder with two profiles, Default and Racing, that give A
// different keys, and the program finds it through XDG_CONFIG_HOME. One test runs a table of
// listing starts and compares standard output, exit status and error text exactly. The other
// starts full headless runs one after the other in the same folder, so what the first run
// remembers decides what the second one uses. Their effect is read from the output log, the error
// text and the preferences file.
class ProfileOptionsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrova-profile-options-XXXXXX").string();
    Folder = mkdtemp(pattern.data());
    fs::create_directories(Profiles());
    std::ofstream(Profiles() / "Racing.xml") << SettingsWithA("1376256");  // A types Y
    std::ofstream(Profiles() / "Default.xml") << SettingsWithA("2949120");  // A types X
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload reports a failed removal through ec instead of throwing out of the
    // teardown.
    fs::remove_all(Folder, ec);
  }
  fs::path Profiles() const { return Folder / "config" / "kestrova" / "profiles"; }
  fs::path Preferences() const { return Folder / "config" / "kestrova" / "Kestrova.conf"; }
  std::vector<std::string> Environment() const {
    return {"/usr/bin/env", "-u", "DISPLAY", "XDG_CONFIG_HOME=" + (Folder / "config").string()};
  }
  // Standard output up to its end (the lists have no empty line).
  std::string Output(TProgram& program) {
    std::string text;
    // The line end is put back after each line, so the result can be compared with the whole
    // expected list.
    for (std::string line; !(line = program.ReadLine(5000)).empty();) text += line + "\n";
    return text;
  }

  fs::path Folder;
};

TEST_F(ProfileOptionsRun, ListProfilesMarksTheOneAStartTakes) {
  struct TCase {
    const char* Label;
    std::vector<std::string> Args;
    const char* Remembered;  // last-profile in the preferences; null: none
    std::string Listed;
    int Status;
    std::string Errors;
  };
  // Together the cases fix the order of choice: --profile, then the remembered name, then Default.
  // Both names match in any letter case, as "racing" and "DEFAULT" show. A remembered name that is
  // gone only warns and exits with 0, while an unknown --profile lists nothing and exits with 2.
  const TCase cases[] = {
      {"a first start", {"--list-profiles"}, nullptr, "* Default\n  Racing\n", 0, ""},
      {"the one active last", {"--list-profiles"}, "racing", "  Default\n* Racing\n", 0, ""},
      {"--profile first", {"--list-profiles", "--profile", "DEFAULT"}, "Racing", "* Default\n  Racing\n", 0, ""},
      {"a remembered one that is gone",
       {"--list-profiles"},
       "Puzzles",
       "* Default\n  Racing\n",
       0,
       "kestrova: The profile \"Puzzles\", active when Kestrova last ran, is gone; \"Default\" is used.\n"},
      {"--profile naming none",
       {"--list-profiles", "--profile", "Puzzles"},
       nullptr,
       "",
       2,
       "kestrova: --profile: there is no profile named \"Puzzles\" (there are \"Default\", \"Racing\")\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // Clears what an earlier case remembered; removing a file that does not exist is no error
    // here.
    fs::remove(Preferences());
    if (c.Remembered) std::ofstream(Preferences()) << "[General]\nlast-profile=" << c.Remembered << "\n";
    TProgram program(c.Args, Environment());
    EXPECT_EQ(Output(program), c.Listed);
    EXPECT_EQ(program.Wait(), c.Status);
    EXPECT_EQ(program.Errors(), c.Errors);
  }
}

TEST_F(ProfileOptionsRun, AHeadlessRunDrivesTheOutputWithTheProfileItStartsWith) {
  {
    // No signal is sent: the run must end by itself with status 2 when the name is unknown.
    TProgram program({"--headless", "--client", "homebrew", "--profile", "Nope"}, Environment());
    EXPECT_EQ(program.Wait(), 2);
    EXPECT_EQ(program.Errors(),
              "kestrova: --profile: there is no profile named \"Nope\" (there are \"Default\", \"Racing\")\n");
  }
  // --profile names one; the next start without it takes it again.
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named" : "remembered");
    const std::string log = (Folder / "output.log").string();
    // Without this the first run's KeyDown would still be in the log and satisfy the second run's
    // wait at once.
    fs::remove(log);
    std::vector<std::string> args = {"--headless", "--client", "homebrew", "--port", "0", "--output", "log:" + log};
    if (named) args.insert(args.end(), {"--profile", "racing"});
    TProgram program(args, Environment());
    ASSERT_EQ(program.ReadLine(), "IP address to use in the homebrew:") << program.Errors();
    const std::string address = program.ReadLine();
    // 32768 is 0x8000, the bit for A, so the log should show Racing's code 1376256 and not
    // Default's 2949120.
    SendDatagram(static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1))),
                 R"({"wiiUGamePad":{"hold":32768}})");
    EXPECT_TRUE(WaitForText(log, R"("op":"KeyDown","code":1376256})")) << ReadFile(log);
    kill(program.Pid, SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_NE(program.Errors().find("kestrova: profile \"Racing\" is active\n"), std::string::npos)
        << program.Errors();
    // The line breaks around the text make it match a whole line. The name is stored as the file
    // spells it, Racing, although the option said "racing".
    EXPECT_NE(ReadFile(Preferences().string()).find("\nlast-profile=Racing\n"), std::string::npos);
  }
  // Only read: the profiles are as they were.
  EXPECT_EQ(ReadFile((Profiles() / "Racing.xml").string()), SettingsWithA("1376256"));
  EXPECT_EQ(ReadFile((Profiles() / "Default.xml").string()), SettingsWithA("2949120"));
}

}  // namespace
}  // namespace kestrova
