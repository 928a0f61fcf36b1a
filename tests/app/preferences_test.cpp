// The preferences file: what it remembers, how the command line overrides it, and a broken or
// unreadable file, which gives a message and the defaults and is never written over.

#include "app/preferences.h"

#include <stdlib.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "program_process.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Each instance makes a fresh directory and removes it with all it holds when it goes out of
// scope, so cases cannot see each other's files. Hand it on by reference: a copy would share Path,
// and the first destructor to run would delete the folder under the other.
struct TFolder {
  TFolder() {
    std::string pattern = (fs::temp_directory_path() / "kestrova-preferences-XXXXXX").string();
    // mkdtemp fills in the X's in place, so it needs the string's own writable buffer, not a
    // constant.
    Path = mkdtemp(pattern.data());
  }
  ~TFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(Path, ec);
  }
  fs::path Path;
};

// Returns the bytes as they are, line ends included. A file that cannot be opened reads as empty
// text.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary, closed at the end of its statement, so the text is on disk before the
// caller loads it.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(Preferences, WhatTheWindowRemembersStartsTheNextRunAndTheCommandLineWins) {
  TFolder folder;
  // The folder "deep" does not exist yet, so Save has to make it.
  const fs::path file = folder.Path / "deep" / "Kestrova.conf";
  const fs::path media = folder.Path / "media";
  // The media folder must exist: ApplyTo returns a note for one that is gone, and an empty note is
  // expected below.
  fs::create_directories(media);
  {
    TPreferences preferences(file);
    EXPECT_NO_THROW(preferences.Load());  // no file yet: nothing to say
    preferences.Set("client", "homebrew");
    preferences.Set("port", "5000");
    preferences.Set("media", media.string());
    preferences.Set("mouse-speed", "17");
    preferences.Set("dead-zone", "25");
    preferences.Set("pointer-curve", "cubic");
    preferences.Set("pointer-smoothing", "off");
    preferences.Set("auto-switch", "off");
    preferences.Set(TPreferences::LastProfile, "Racing");
    // No such file is created, yet ApplyTo is expected to pass the path on without a note, unlike
    // a missing media folder.
    preferences.Set("settings", (folder.Path / "My Settings.xml").string());
    preferences.SetFlag(TPreferences::StartServer, true);
    EXPECT_NO_THROW(preferences.Save());
  }
  // A second object, so the values checked come from the file and not from the first one's memory.
  TPreferences preferences(file);
  ASSERT_NO_THROW(preferences.Load());
  TProgramOptions remembered;
  ASSERT_EQ(preferences.ApplyTo(remembered), "");
  EXPECT_EQ(remembered.Client, TClientType::Homebrew);
  EXPECT_EQ(remembered.EffectivePort(), 5000);
  EXPECT_EQ(remembered.MediaFolder, media.string());
  EXPECT_EQ(remembered.MouseSpeed, 17);
  EXPECT_DOUBLE_EQ(remembered.DeadZonePercent, 25);
  EXPECT_EQ(remembered.PointerCurve, TPointerCurve::Cubic);
  EXPECT_FALSE(remembered.PointerSmoothing);
  EXPECT_EQ(remembered.AutoSwitch, false);
  // The last profile is no option: a start takes it only while it is there (the core decides).
  EXPECT_EQ(remembered.Profile, "");
  EXPECT_EQ(preferences.Get(TPreferences::LastProfile), "Racing");
  EXPECT_EQ(remembered.SettingsFile, (folder.Path / "My Settings.xml").string());
  EXPECT_TRUE(preferences.Flag(TPreferences::StartServer));
  EXPECT_FALSE(preferences.Flag(TPreferences::StartMinimised));

  // The remembered options are the base that the arguments override: port 5000 becomes 6000 and
  // cubic becomes linear, while the speed, not named here, stays 17.
  const TProgramOptions run = ParseOptions({"--port", "6000", "--pointer-curve", "linear"}, remembered);
  EXPECT_EQ(run.EffectivePort(), 6000);
  EXPECT_EQ(run.PointerCurve, TPointerCurve::Linear);
  EXPECT_EQ(run.MouseSpeed, 17);
}

TEST(Preferences, ARememberedPortIsAskedForOnlyWhenItIsNotTheClientTypesDefault) {
  // The window writes the default port whenever the client type changes, so that is no choice.
  const struct {
    const char* Lines;
    // Empty when the remembered port counts as no choice. The default goes with the client: 4242
    // is dropped for homebrew but kept for browser, and 80 the other way round. 0 is a choice too,
    // not a missing value.
    std::optional<uint16_t> Port;
  } cases[] = {
      {"port=80\n", std::nullopt},
      {"client=browser\nport=80\n", std::nullopt},
      {"client=homebrew\nport=4242\n", std::nullopt},
      {"client=homebrew\nport=80\n", 80},
      {"client=browser\nport=4242\n", 4242},
      {"port=8080\n", 8080},
      {"port=0\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lines);
    TFolder folder;
    Write(folder.Path / "Kestrova.conf", std::string("[General]\n") + c.Lines);
    TPreferences preferences(folder.Path / "Kestrova.conf");
    ASSERT_NO_THROW(preferences.Load());
    TProgramOptions remembered;
    ASSERT_EQ(preferences.ApplyTo(remembered), "");
    EXPECT_EQ(remembered.Port, c.Port);
  }
}

TEST(Preferences, LinesOfALaterVersionAreKeptAndAValueIsOneLine) {
  TFolder folder;
  const fs::path file = folder.Path / "Kestrova.conf";
  // Mixes what a save must carry over: a comment, CRLF line ends, spaces around "=", an unknown
  // name and a second section.
  Write(file, "# mine\r\n[General]\r\nport=8080\r\nfuture-thing = 3\r\n\r\n[Other]\r\nx=y\r\n");
  TPreferences preferences(file);
  ASSERT_NO_THROW(preferences.Load());
  EXPECT_EQ(preferences.Get("future-thing"), "3");
  preferences.Set("port", "9090");
  preferences.Set("settings", "a\nb");
  preferences.Set("port", "9090");
  ASSERT_NO_THROW(preferences.Save());
  // The port changes in its own line, and setting it twice adds no second one. "future-thing = 3"
  // keeps its spaces though Get trims them, CRLF becomes LF, the line break within a value becomes
  // a space, and the new name goes at the end.
  EXPECT_EQ(Read(file), "# mine\n[General]\nport=9090\nfuture-thing = 3\n\n[Other]\nx=y\nsettings=a b\n");
}

struct TBrokenCase {
  const char* Name;
  std::string Text;       // the file, or empty for a folder in its place
  // A part of the expected message, not the whole of it.
  const char* Message;
};

TEST(Preferences, ABrokenOrUnreadableFileGivesAMessageAndDefaultsAndIsNeverWrittenOver) {
  const TBrokenCase cases[] = {
      {"a line without a value", "[General]\nport=8080\nthis is not a preference\n", "(line 3)"},
      {"a bad port", "[General]\nmouse-speed=15\nport=eighty\n", "has a bad \"port\": --port"},
      {"a mouse speed out of range", "mouse-speed=99\n", "has a bad \"mouse-speed\""},
      {"a curve that does not exist", "pointer-curve=wobbly\n", "has a bad \"pointer-curve\""},
      {"a dead zone that is no number", "mouse-speed=15\ndead-zone=abc\n", "has a bad \"dead-zone\": --dead-zone"},
      {"a dead zone out of range", "dead-zone=101\n", "has a bad \"dead-zone\""},
      {"a folder in its place", "", "cannot be"},
  };
  for (const TBrokenCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFolder folder;
    const fs::path file = folder.Path / "Kestrova.conf";
    // A folder at the file's path cannot be read as a file even by root, whom file permissions
    // would not stop.
    if (c.Text.empty())
      fs::create_directories(file);
    else
      Write(file, c.Text);
    TPreferences preferences(file);
    std::string message;
    TProgramOptions options;
    // Load and ApplyTo share one try, so a case passes whichever of them refuses the file.
    try {
      preferences.Load();
      preferences.ApplyTo(options);
      ADD_FAILURE() << "taken";
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find("the defaults are used"), std::string::npos) << message;
    EXPECT_FALSE(preferences.Writable());
    // All or nothing: the good mouse-speed=15 ahead of "port=eighty" must not reach the options,
    // and Get must not return it either.
    EXPECT_EQ(options.MouseSpeed, TProgramOptions{}.MouseSpeed);
    EXPECT_DOUBLE_EQ(options.DeadZonePercent, TProgramOptions{}.DeadZonePercent);
    EXPECT_FALSE(options.Port);
    EXPECT_FALSE(preferences.Get("mouse-speed"));
    // Set and Save still work without an error after a failed load, but the file must keep its
    // text, so callers need not check Writable first.
    preferences.Set("port", "1234");
    EXPECT_NO_THROW(preferences.Save());
    if (!c.Text.empty()) EXPECT_EQ(Read(file), c.Text);
  }
}

TEST(Preferences, AMediaFolderThatWentAwayIsToldAndTheRestStillHolds) {
  TFolder folder;
  const fs::path file = folder.Path / "Kestrova.conf";
  Write(file, "media=" + (folder.Path / "gone").string() + "\nmouse-speed=8\n");
  TPreferences preferences(file);
  ASSERT_NO_THROW(preferences.Load());
  TProgramOptions options;
  // A missing folder is returned as a note, not thrown, so the line after it still applies and the
  // file stays writable.
  const std::string note = preferences.ApplyTo(options);
  EXPECT_NE(note.find("is no longer there"), std::string::npos) << note;
  EXPECT_TRUE(options.MediaFolder.empty());
  EXPECT_EQ(options.MouseSpeed, 8);
  EXPECT_TRUE(preferences.Writable());
}

// The program itself, with a preferences file of the test's own.
class PreferencesRun : public ::testing::Test {
 protected:
  // Set before a test starts the program, which takes its configuration folder from this variable.
  void SetUp() override { setenv("XDG_CONFIG_HOME", Folder.Path.c_str(), 1); }
  fs::path File() const { return Folder.Path / "kestrova" / "Kestrova.conf"; }
  TFolder Folder;
};

TEST_F(PreferencesRun, TheHeadlessRunnerStartsWithThePreferencesAndALastFileThatWentIsOnlyTold) {
  // Port 0 lets the system pick a free port. The homebrew caption below shows that the client line
  // took effect although the settings file is missing.
  Write(File(), "[General]\nclient=homebrew\nport=0\nsettings=" + (Folder.Path / "gone.xml").string() + "\n");
  testing::TProgram program({"--headless", "--output", "log:/dev/null"});
  EXPECT_EQ(program.ReadLine(), "IP address to use in the homebrew:") << program.Errors();
  kill(program.Pid, SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_NE(program.Errors().find("the last settings file of the preferences is not used"), std::string::npos)
      << program.Errors();
}

TEST_F(PreferencesRun, ABrokenFileIsToldOnceAndTheRunGoesOnWithTheDefaults) {
  const std::string broken = "[General]\nclient=homebrew\nport\n";
  Write(File(), broken);
  // The port comes from the command line because the file's values are not used, and the default
  // port 80 may need a privilege.
  testing::TProgram program({"--headless", "--port", "0", "--output", "log:/dev/null"});
  EXPECT_EQ(program.ReadLine(), "URL to use in the Wii U Internet Browser:") << program.Errors();
  kill(program.Pid, SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_NE(program.Errors().find("is not \"name=value\" (line 3)"), std::string::npos) << program.Errors();
  EXPECT_EQ(Read(File()), broken);
}

}  // namespace
}  // namespace kestrova
