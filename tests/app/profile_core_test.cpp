// The core's profiles as both faces use them, in this process: the profile a run starts with, the
// switches by name, by place and around the list, what a switch lets go of (in the output log of
// a run that a homebrew console drives over UDP on 127.0.0.1), and what is remembered and kept.

#include "app/program_core.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "app/preferences.h"
#include "program_process.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::SendDatagram;
using testing::WaitForText;

constexpr AssignmentCode KeyX = 2949120, KeyY = 1376256, XboxLeftStickRight = 8225;

// A profile's file: the GamePad's buttons, and the programs that select it.
std::string ProfileText(const std::string& buttons, const std::string& programs = {}) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"Windows\">\n  <WiiUGamePad>" + buttons +
         "</WiiUGamePad>\n" + (programs.empty() ? "" : "  <Programs>" + programs + "</Programs>\n") + "</Setting>\n";
}

std::string Button(const char* name, AssignmentCode code) {
  return std::string("<Button name=\"") + name + "\" value=\"" + std::to_string(code) + "\"/>";
}

class ProfileCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    Folder = fs::temp_directory_path() / ("kestrova-profiles-" + std::to_string(random()));
    fs::create_directories(Folder / "profiles");
    setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
    Options.ProfilesFolder = (Folder / "profiles").string();
    Options.CurrentSettingsFile = (Folder / "Current settings.xml").string();
  }
  void TearDown() override {
    Core.reset();
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }

  void Write(const std::string& profile, const std::string& text) {
    std::ofstream(Folder / "profiles" / (profile + ".xml"), std::ios::binary) << text;
  }
  std::string Text(const std::string& profile) { return ReadFile((Folder / "profiles" / (profile + ".xml")).string()); }

  // A run as a face starts it: start-up codes, the profiles, then the output (a log).
  TProfileStart Start(bool keep = true, TConsoleSwitches switches = TConsoleSwitches::InPass) {
    Core.reset();
    Preferences = std::make_unique<TPreferences>(Folder / "Kestrova.conf");
    Preferences->Load();
    Core = std::make_unique<TProgramCore>(View, switches, Warnings);
    Core->BindStartUpControls();
    TProfileEvents events;
    events.Activated = [this](const TProfileChange& change) {
      std::lock_guard<std::mutex> lock(ChangesLock);
      Changes.push_back(change);
    };
    events.SwitchPending = [this] { ++SwitchesPending; };
    Core->SetProfileEvents(std::move(events));
    const TProfileStart start = Core->OpenProfiles(Options, Preferences.get(), keep);
    Core->ConnectOutput("log:" + Log());
    return start;
  }
  // The homebrew server, open to any console of this machine.
  uint16_t Listen() {
    Core->SetPairingRequired(false);
    return Core->StartServer(TClientType::Homebrew, 0, true).Port;
  }
  std::string Log() const { return (Folder / "output.log").string(); }
  TGameControl* Pad(const char* name) {
    for (const auto& control : Core->Controllers().GamePad->Controls)
      if (control->Name == name) return control.get();
    return nullptr;
  }
  AssignmentCode Code(const char* name) { return Core->Bindings().Find(Pad(name))->Code; }
  std::vector<TProfileChange> Told() {
    std::lock_guard<std::mutex> lock(ChangesLock);
    return Changes;
  }

  fs::path Folder;
  TProgramOptions Options;
  TNullUpdateView View;
  std::ostringstream Warnings;
  std::unique_ptr<TPreferences> Preferences;
  std::unique_ptr<TProgramCore> Core;
  std::mutex ChangesLock;
  std::vector<TProfileChange> Changes;
  std::atomic<int> SwitchesPending{0};
};

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

TEST_F(ProfileCoreTest, NextPreviousAndPlacesGoAroundTheListByName) {
  Write("Alpha", ProfileText(Button("A", KeyX)));
  Write("beta", ProfileText(Button("A", KeyY)));
  const TProfileStart start = Start();
  EXPECT_EQ(start.Name, "Default");
  // Made just now with the start-up assignments: nothing of the user's was loaded.
  EXPECT_FALSE(start.Loaded);
  EXPECT_EQ(Core->ListProfiles(), (std::vector<std::string>{"Alpha", "beta", "Default"}));
  struct TStep {
    const char* Label;
    std::function<std::optional<TProfileChange>()> Switch;
    const char* Active;
    bool Changed;
  };
  const std::vector<TStep> steps = {
      {"next from the last is the first", [&] { return Core->NextProfile(); }, "Alpha", true},
      {"next", [&] { return Core->NextProfile(TProfileCause::Console); }, "beta", true},
      {"previous", [&] { return Core->PreviousProfile(); }, "Alpha", true},
      {"previous from the first is the last", [&] { return Core->PreviousProfile(); }, "Default", true},
      {"place 2", [&] { return Core->ProfileAt(2); }, "beta", true},
      {"by name, in another letter case", [&] { return Core->ActivateProfile("ALPHA"); }, "Alpha", true},
      {"the active one again", [&] { return Core->ActivateProfile("alpha"); }, "Alpha", false},
      {"place 1, active already", [&] { return Core->ProfileAt(1); }, "Alpha", false},
      {"place 3", [&] { return Core->ProfileAt(3); }, "Default", true},
  };
  std::string previous = "Default";
  size_t told = 0;
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Label);
    const std::optional<TProfileChange> change = step.Switch();
    EXPECT_EQ(Core->ActiveProfile(), step.Active);
    ASSERT_EQ(change.has_value(), step.Changed);
    if (!change) continue;
    EXPECT_EQ(change->Name, step.Active);
    EXPECT_EQ(change->Previous, previous);
    EXPECT_EQ(change->Note, "");
    previous = step.Active;
    ++told;
    ASSERT_EQ(Told().size(), told);
    EXPECT_EQ(Told().back().Name, step.Active);
    // The console's page names it with the regions.
    EXPECT_EQ(Core->ScreenLayout().Snapshot()->Profile, step.Active);
    // Each profile's own binding of A is in force.
    EXPECT_EQ(Code("A"), previous == "Alpha" ? KeyX : previous == "beta" ? KeyY : 1966080u);
  }
  EXPECT_EQ(Told()[1].Cause, TProfileCause::Console);
  EXPECT_EQ(Told()[0].Cause, TProfileCause::User);

  // What cannot be done changes nothing.
  EXPECT_EQ(ErrorOf([&] { Core->ProfileAt(4); }), "There is no profile 4: the list has 3 profiles.");
  EXPECT_EQ(ErrorOf([&] { Core->ProfileAt(0); }), "There is no profile 0: the list has 3 profiles.");
  EXPECT_EQ(ErrorOf([&] { Core->ActivateProfile("Gamma"); }), "There is no profile named \"Gamma\".");
  EXPECT_EQ(Core->ActiveProfile(), "Default");
  EXPECT_EQ(Told().size(), told);
}

// A switch lets go of what the old bindings hold before the new profile's first output: the key
// comes up and the pad's stick goes back to the centre, while the console still holds both.
TEST_F(ProfileCoreTest, ASwitchReleasesEverythingHeldBeforeTheNewProfileActs) {
  Write("Default", ProfileText(Button("A", KeyX) + Button("LStickRight", XboxLeftStickRight)));
  Write("Game", ProfileText(Button("A", KeyY)));
  Start();
  const uint16_t port = Listen();
  const std::string held = R"({"wiiUGamePad":{"hold":32768,"lStickX":1.0}})";
  const std::string keyDownX = R"("op":"KeyDown","code":)" + std::to_string(KeyX) + "}";
  SendDatagram(port, held);
  ASSERT_TRUE(WaitForText(Log(), keyDownX)) << ReadFile(Log());
  const std::regex pushed(R"("dev":"xbox","op":"SendReport"[^\n]*"lx":[1-9])");
  ASSERT_TRUE(std::regex_search(ReadFile(Log()), pushed)) << ReadFile(Log());
  const size_t before = ReadFile(Log()).size();

  ASSERT_TRUE(Core->ActivateProfile("Game"));
  // Let go and pressed again: the new profile's key.
  SendDatagram(port, R"({"wiiUGamePad":{"hold":0}})");
  SendDatagram(port, held);
  const std::string keyDownY = R"("op":"KeyDown","code":)" + std::to_string(KeyY) + "}";
  ASSERT_TRUE(WaitForText(Log(), keyDownY)) << ReadFile(Log());
  const std::string after = ReadFile(Log()).substr(before);
  const size_t up = after.find(R"("op":"KeyUp","code":)" + std::to_string(KeyX) + "}");
  std::smatch centredReport;
  const std::regex centredStick(R"("dev":"xbox","op":"SendReport"[^\n]*"lx":0,"ly":0)");
  const size_t centred = std::regex_search(after, centredReport, centredStick)
                             ? static_cast<size_t>(centredReport.position(0))
                             : std::string::npos;
  const size_t down = after.find(keyDownY);
  EXPECT_NE(up, std::string::npos) << after;
  EXPECT_NE(centred, std::string::npos) << after;
  EXPECT_LT(up, down) << after;
  EXPECT_LT(centred, down) << after;
  // The old stick binding pushes nothing any more.
  EXPECT_FALSE(std::regex_search(after, pushed)) << after;
  EXPECT_EQ(after.find(keyDownX), std::string::npos) << after;
}

// A window's pages hold the regions and the motion a switch replaces: a console's profile codes
// are handed to the face's thread, which makes the switches in the order pressed, while the
// passes go on with the old profile meanwhile.
TEST_F(ProfileCoreTest, AConsolesProfileCodesWaitForTheFacesThreadInTheOrderPressed) {
  Write("Default", ProfileText(Button("A", KeyX) + Button("B", codes::NextProfile) + Button("ZR", codes::Profile(1))));
  Write("Game", ProfileText(Button("A", KeyY)));
  Start(true, TConsoleSwitches::OnFaceThread);
  const uint16_t port = Listen();
  constexpr uint32_t A = 0x8000, B = 0x4000, ZR = 0x40;
  const auto hold = [](uint32_t buttons) { return R"({"wiiUGamePad":{"hold":)" + std::to_string(buttons) + "}}"; };
  const auto keyDown = [](AssignmentCode code) { return R"("op":"KeyDown","code":)" + std::to_string(code) + "}"; };
  SendDatagram(port, hold(B));
  SendDatagram(port, hold(0));
  SendDatagram(port, hold(ZR));
  // A still types the old profile's key: the passes wait for no switch.
  SendDatagram(port, hold(ZR | A));
  ASSERT_TRUE(WaitForText(Log(), keyDown(KeyX))) << ReadFile(Log());
  EXPECT_GE(SwitchesPending.load(), 1);
  EXPECT_EQ(Core->ActiveProfile(), "Default");
  EXPECT_TRUE(Told().empty());

  Core->ServeProfileSwitch();
  const std::vector<TProfileChange> told = Told();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].Name, "Game");
  EXPECT_EQ(told[1].Name, "Default");
  for (const TProfileChange& change : told) EXPECT_EQ(change.Cause, TProfileCause::Console);
  EXPECT_EQ(Core->ActiveProfile(), "Default");
  Core->ServeProfileSwitch();
  EXPECT_EQ(Told().size(), 2u) << "each press is served once";
}

TEST_F(ProfileCoreTest, TheActiveProfileIsRememberedForTheNextStart) {
  Write("Game", ProfileText(Button("A", KeyY)));
  Start();
  ASSERT_TRUE(Core->ActivateProfile("game"));
  EXPECT_NE(ReadFile((Folder / "Kestrova.conf").string()).find("\nlast-profile=Game\n"), std::string::npos);

  TProfileStart start = Start();
  EXPECT_EQ(start.Name, "Game");
  EXPECT_EQ(Core->ScreenLayout().Snapshot()->Profile, "Game");
  EXPECT_TRUE(start.Loaded);
  EXPECT_EQ(start.Note, "");
  EXPECT_EQ(Code("A"), KeyY);

  // --profile wins for its run, and a name it does not know ends the start.
  Options.Profile = "DEFAULT";
  EXPECT_EQ(Start().Name, "Default");
  Options.Profile = "Racing";
  EXPECT_EQ(ErrorOf([&] { Start(); }),
            "--profile: there is no profile named \"Racing\" (there are \"Default\", \"Game\")");
  EXPECT_THROW(Start(), TOptionError);

  // The remembered one went: Default, and the user hears why.
  Options.Profile.clear();
  ASSERT_TRUE(Start().Name == "Default");
  ASSERT_TRUE(Core->ActivateProfile("Game"));
  Core.reset();
  fs::remove(Folder / "profiles" / "Game.xml");
  start = Start();
  EXPECT_EQ(start.Name, "Default");
  EXPECT_EQ(start.Note, "The profile \"Game\", active when Kestrova last ran, is gone; \"Default\" is used.");
}

// The window writes the changes of the profile it leaves; the headless runner never writes one.
TEST_F(ProfileCoreTest, ASwitchKeepsTheOldProfilesChangesOnlyWhereTheRunKeepsThem) {
  const std::string sparse = ProfileText(Button("A", KeyX));
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "keeps" : "only reads");
    Write("Default", sparse);
    Write("Game", ProfileText(Button("A", KeyY)));
    Start(keep);
    Core->Bindings().SetAssignment(Pad("B"), KeyY);
    ASSERT_TRUE(Core->ActivateProfile("Game"));
    const std::string text = Text("Default");
    EXPECT_EQ(text.find("<Button name=\"B\" value=\"" + std::to_string(KeyY) + "\" />") != std::string::npos, keep)
        << text;
    if (!keep) EXPECT_EQ(text, sparse);
    ASSERT_TRUE(Core->ActivateProfile("Default"));
    EXPECT_EQ(Code("B"), keep ? KeyY : 3145728u);
  }
}

TEST_F(ProfileCoreTest, DeletingTheActiveProfileSwitchesToDefaultAndTellsIt) {
  Write("Game", ProfileText(Button("A", KeyY)));
  Start();
  ASSERT_TRUE(Core->ActivateProfile("Game"));
  EXPECT_EQ(Core->CreateProfile("Racing"), "Racing");
  EXPECT_EQ(Core->DuplicateProfile("Game", "Game copy"), "Game copy");
  EXPECT_EQ(Core->RenameProfile("Game", "Puzzle"), "Puzzle");
  EXPECT_EQ(Core->ActiveProfile(), "Puzzle");
  EXPECT_EQ(Core->ScreenLayout().Snapshot()->Profile, "Puzzle");
  EXPECT_NE(ReadFile((Folder / "Kestrova.conf").string()).find("\nlast-profile=Puzzle\n"), std::string::npos);
  Core->DeleteProfile("Puzzle");
  EXPECT_EQ(Core->ActiveProfile(), "Default");
  EXPECT_EQ(Core->ScreenLayout().Snapshot()->Profile, "Default");
  ASSERT_EQ(Told().size(), 2u);
  EXPECT_EQ(Told().back().Name, "Default");
  EXPECT_EQ(Told().back().Previous, "Puzzle");
  EXPECT_EQ(Code("A"), 1966080u);
  EXPECT_EQ(Core->ListProfiles(), (std::vector<std::string>{"Default", "Game copy", "Racing"}));
  EXPECT_EQ(ErrorOf([&] { Core->DeleteProfile("Default"); }), "The profile \"Default\" cannot be deleted.");
}

TEST_F(ProfileCoreTest, WithoutProfilesTheRunGoesOnAndSwitchesSayWhy) {
  for (const bool file : {false, true}) {
    SCOPED_TRACE(file ? "the folder cannot be made" : "no folder named");
    Options.ProfilesFolder = file ? (Folder / "in the way" / "profiles").string() : "";
    if (file) std::ofstream(Folder / "in the way") << "a file";
    const TProfileStart start = Start();
    EXPECT_EQ(start.Name, "");
    EXPECT_FALSE(Core->HasProfiles());
    if (file)
      EXPECT_NE(start.Note.find("The settings are not kept in this run."), std::string::npos) << start.Note;
    else
      EXPECT_EQ(start.Note, "");
    EXPECT_EQ(Core->ListProfiles(), std::vector<std::string>{});
    EXPECT_EQ(ErrorOf([&] { Core->NextProfile(); }), "There are no profiles in this run.");
    EXPECT_NO_THROW(Core->KeepProfile());
    EXPECT_FALSE(Core->AutoSwitching());
  }
}

}  // namespace
}  // namespace kestrova
