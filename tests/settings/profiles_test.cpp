/*
 * Exercises TProfiles, which keeps one settings file for each profile in a folder and switches the
 * running program between them. Open makes or adopts the Default profile, Activate resets the
 * model to the start-up assignments and then applies the chosen file, and Keep writes the active
 * profile if the model or its programs changed. Switching away writes the old profile first, so a
 * failed write has to stop the switch. Create, Duplicate, Rename, Delete, Import and Export work
 * on the files themselves and report failures as TProfileError. The tests check both the object
 * and the folder, often with a second TProfiles that stands for the next start.
 */
#include "settings/profiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../mapping/caption_view.h"
#include "mapping/startup_bindings.h"
#include "settings/profile_names.h"
#include "temp_folder.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// A program's settings as the window holds them.
struct TProgram {
  // By the time this body runs every member is built, in the order of declaration. Moving Bindings
  // below Regions or Model would hand those an object that does not exist yet.
  TProgram() { BindStartUpControls(Bindings, Controllers); }
  TControllerSet Controllers;
  TCaptionView View;
  TControlBindings Bindings{&View};
  TScreenRegions Regions{Bindings};
  TGamePadMotion Motion;
  TSettingsModel Model{Controllers, Bindings, Regions, &Motion};
  // Null when the pad has no control of that name. Code and Set pass the result straight on, so
  // they need a name that exists.
  TGameControl* Pad(const char* name) const {
    for (const auto& control : Controllers.GamePad->Controls)
      if (control->Name == name) return control.get();
    return nullptr;
  }
  AssignmentCode Code(const char* name) const { return Bindings.Find(Pad(name))->Code; }
  void Set(const char* name, AssignmentCode code) { Bindings.SetAssignment(Pad(name), code); }
};

// What BindStartUpControls gives A and B. The tests use them to see that a switch went back to the
// start-up state, so they have to change together with those assignments.
constexpr AssignmentCode StartA = 0x001E0000, StartB = 0x00300000;

// What a fresh start writes.
std::string StartUpText() {
  // The model here has no program list, so a comparison with this text also shows that a new
  // profile holds no Programs element.
  TProgram fresh;
  return BuildSettingsDocument(fresh.Model).ToText();
}

// A user's configuration folder inside a temporary one. Temp has to stay first because the paths
// are made from it. Nothing below Temp exists until a test or TProfiles makes it, which lets the
// first-run cases start from nothing.
struct TConfig {
  TempFolder Temp;
  fs::path Config = Temp.Path / "config";
  fs::path Folder = Config / "profiles";
  fs::path CurrentSettings = Config / "Current settings.xml";
  // A new TProfiles on the same folder, like another start of the program. It knows just what is
  // on disk: changes held in an earlier object and not yet written are not seen.
  TProfiles Open() {
    TProfiles profiles(Folder, CurrentSettings);
    profiles.Open();
    return profiles;
  }
  // Needs the exact spelling of the file name, as it goes to the disk directly and not through the
  // profile list.
  std::string Text(const std::string& profile) const { return ReadFile((Folder / (profile + ".xml")).string()); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder)) names.push_back(entry.path().filename().string());
    // Sorted by bytes, which differs from the order of Names(). Tests that index into the result
    // depend on it.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Catches TProfileError and nothing else, so an exception of another type escapes and fails the
// test. That makes the type part of what is checked, along with the message.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const TProfileError& e) {
    return e.what();
  }
  // No real message looks like this, so an action that wrongly succeeds shows up plainly in the
  // comparison.
  return "(no error)";
}

TEST(Profiles, TheFirstOpenMakesDefaultWithTheStartUpAssignments) {
  TConfig config;
  TProfiles profiles = config.Open();
  EXPECT_EQ(profiles.Names(), std::vector<std::string>{"Default"});
  EXPECT_EQ(config.Files(), std::vector<std::string>{"Default.xml"});
  EXPECT_EQ(config.Text("Default"), StartUpText());
  // Open prepares the files but activates nothing. Until Activate is called there is no profile
  // for Keep to write.
  EXPECT_EQ(profiles.Active(), "");
  EXPECT_EQ(profiles.Folder(), config.Folder);
}

TEST(Profiles, TheCurrentSettingsBecomeDefaultAndStayWhereTheyWere) {
  TConfig config;
  {
    TProgram before;
    before.Set("A", 0x00200000);
    // The folder is made but not "profiles" inside it, as for a user who has settings and no
    // profiles yet.
    fs::create_directories(config.Config);
    TCurrentSettings current(config.CurrentSettings);
    ASSERT_NO_THROW(current.Keep(before.Model));
  }
  const std::string old = ReadFile(config.CurrentSettings.string());
  TProfiles profiles = config.Open();
  EXPECT_EQ(profiles.Names(), std::vector<std::string>{"Default"});
  // Equal to the byte, so the settings were copied and not read and written anew.
  EXPECT_EQ(config.Text("Default"), old);
  EXPECT_EQ(ReadFile(config.CurrentSettings.string()), old) << "left in place for an older version";
  TProgram program;
  TProfileOpen load = profiles.Activate("Default", program.Model);
  EXPECT_TRUE(load.Loaded);
  EXPECT_EQ(program.Code("A"), 0x00200000u);

  // Once there are profiles, the old file is not read again.
  WriteFile(config.CurrentSettings.string(), StartUpText());
  // The old file was just replaced with different text, so a second adoption would show in
  // Default. Otherwise every start would undo what the user did in the profile.
  config.Open();
  EXPECT_EQ(config.Text("Default"), old);
}

TEST(Profiles, AFolderLeftEmptyStillTakesTheCurrentSettings) {
  // A first run that stopped after making the folder.
  TConfig config;
  fs::create_directories(config.Folder);
  WriteFile(config.CurrentSettings.string(), "<Setting os=\"Windows\"><!-- mine --></Setting>");
  // The sign for taking over the old settings is that there are no profiles, not that the folder
  // is missing. The comment inside the element would be lost if the text were rebuilt, so finding
  // it again proves a plain copy.
  config.Open();
  EXPECT_EQ(config.Text("Default"), "<Setting os=\"Windows\"><!-- mine --></Setting>");
}

TEST(Profiles, BrokenCurrentSettingsAreCopiedAsTheyAreAndSetAsideOnlyInTheProfile) {
  TConfig config;
  fs::create_directories(config.Config);
  const std::string broken = "<Setting os=\"Windows\"><WiiUGamePad><Button name=\"A\"";
  WriteFile(config.CurrentSettings.string(), broken);
  // Open does not read the settings inside the file, so the broken text goes through here without
  // an error. The damage is found at Activate.
  TProfiles profiles = config.Open();
  TProgram program;
  TProfileOpen load = profiles.Activate("Default", program.Model);
  // A damaged profile is no exception: the program goes on with the start-up assignments, and Note
  // holds the sentence for the user, with the new name of the file.
  EXPECT_FALSE(load.Loaded);
  EXPECT_NE(load.Note.find("The settings of the profile \"Default\" in"), std::string::npos) << load.Note;
  EXPECT_NE(load.Note.find("were moved to"), std::string::npos) << load.Note;
  EXPECT_EQ(ReadFile(config.CurrentSettings.string()), broken);
  // Default is made again with the start-up assignments, the broken copy set aside beside it.
  std::vector<std::string> files = config.Files();
  // The set-aside file sorts first because the space in "Default broken" (0x20) comes before the
  // dot in "Default.xml" (0x2E).
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].rfind("Default broken ", 0), 0u) << files[0];
  EXPECT_EQ(ReadFile((config.Folder / files[0]).string()), broken);
  EXPECT_EQ(files[1], "Default.xml");
  EXPECT_EQ(config.Text("Default"), StartUpText());
  EXPECT_EQ(profiles.Names(), std::vector<std::string>{"Default"}) << "the file set aside is no profile";
}

TEST(Profiles, CreateDuplicateRenameExportAndDelete) {
  TConfig config;
  TProfiles profiles = config.Open();
  EXPECT_EQ(profiles.Create("Mario Kart"), "Mario Kart");
  EXPECT_EQ(config.Text("Mario Kart"), StartUpText());

  // Give it something of its own through the active profile.
  TProgram program;
  // Keep writes to the active profile, so activating this one first is what sends the change to
  // its file.
  profiles.Activate("Mario Kart", program.Model);
  program.Set("A", 0x00200000);
  ASSERT_NO_THROW(profiles.Keep(program.Model));
  const std::string mario = config.Text("Mario Kart");
  // Guards the checks that follow: if the text still equalled the start-up one, a copy that wrote
  // defaults would pass unnoticed.
  EXPECT_NE(mario, StartUpText());

  // The source is found in any letter case, while the new profile takes the spelling given.
  EXPECT_EQ(profiles.Duplicate("mario kart", "Zelda"), "Zelda");
  EXPECT_EQ(config.Text("Zelda"), mario);
  EXPECT_EQ(profiles.Rename("Zelda", "Zelda BotW"), "Zelda BotW");
  EXPECT_FALSE(fs::exists(config.Folder / "Zelda.xml"));
  EXPECT_EQ(config.Text("Zelda BotW"), mario);
  EXPECT_EQ(profiles.Names(), (std::vector<std::string>{"Default", "Mario Kart", "Zelda BotW"}));

  const fs::path exported = config.Temp.Path / "shared" / "for a friend.xml";
  // Export does not make folders. The target folder exists here, and the next call shows the error
  // when it does not.
  fs::create_directories(exported.parent_path());
  profiles.Export("Zelda BotW", exported);
  EXPECT_EQ(ReadFile(exported.string()), mario);
  EXPECT_NE(ErrorOf([&] { profiles.Export("Zelda BotW", config.Temp.Path / "no such folder" / "x.xml"); })
                .find("The profile \"Zelda BotW\" could not be exported to"),
            std::string::npos);

  // Deleting a profile that is not active returns nothing and leaves the model alone, so the
  // change to A is still there at the end.
  EXPECT_EQ(profiles.Delete("Zelda BotW", program.Model), std::nullopt) << "not the active one";
  EXPECT_EQ(profiles.Names(), (std::vector<std::string>{"Default", "Mario Kart"}));
  EXPECT_EQ(config.Files(), (std::vector<std::string>{"Default.xml", "Mario Kart.xml"}));
  EXPECT_EQ(profiles.Active(), "Mario Kart");
  EXPECT_EQ(program.Code("A"), 0x00200000u);
}

TEST(Profiles, NamesAreCheckedAndCompareWithoutLetterCase) {
  TConfig config;
  TProfiles profiles = config.Open();
  profiles.Create("Game");
  // The message quotes the existing profile's spelling, not the one typed, so the user can find it
  // in the list.
  const std::string taken = "A profile named \"Game\" already exists.";
  EXPECT_EQ(ErrorOf([&] { profiles.Create("game"); }), taken);
  EXPECT_EQ(ErrorOf([&] { profiles.Create("GAME"); }), taken);
  EXPECT_EQ(ErrorOf([&] { profiles.Duplicate("Default", "gAmE"); }), taken);
  EXPECT_EQ(ErrorOf([&] { profiles.Create("default"); }), "A profile named \"Default\" already exists.");
  profiles.Create("\xC3\x89t\xC3\xA9");  // Été
  EXPECT_EQ(ErrorOf([&] { profiles.Create("\xC3\xA9T\xC3\x89"); }), "A profile named \"\xC3\x89t\xC3\xA9\" already exists.");
  profiles.Create("Other");
  EXPECT_EQ(ErrorOf([&] { profiles.Rename("Other", "GAME"); }), taken);

  // Every refused kind comes back with the name check's own sentence, and nothing is written.
  for (const std::string& name : std::vector<std::string>{"", "a/b", "..\\up", "CON", "con.xml", "Lpt1", "trailing.", "trailing ", "what?",
                                 std::string(65, 'n'), std::string("tab\there")}) {
    // The expected text comes from the name check itself, so this test holds whatever its wording
    // and proves that Create and Rename both ask it.
    EXPECT_EQ(ErrorOf([&] { profiles.Create(name); }), ProfileNameProblem(name)) << name;
    EXPECT_EQ(ErrorOf([&] { profiles.Rename("Other", name); }), ProfileNameProblem(name)) << name;
  }
  // É starts with byte 0xC3, above the ASCII letters, so its file comes last.
  EXPECT_EQ(config.Files(), (std::vector<std::string>{"Default.xml", "Game.xml", "Other.xml", "\xC3\x89t\xC3\xA9.xml"}));

  // The same profile in another letter case: a rename that only changes the case.
  EXPECT_EQ(profiles.Rename("game", "GAME"), "GAME");
  EXPECT_TRUE(fs::exists(config.Folder / "GAME.xml"));
  EXPECT_FALSE(fs::exists(config.Folder / "Game.xml"));
  EXPECT_NE(profiles.Find("Game"), nullptr);
  // Find ignores letter case but returns the profile with its present spelling.
  EXPECT_EQ(profiles.Find("Game")->Name, "GAME");
  EXPECT_EQ(ErrorOf([&] { profiles.Rename("Nothing", "Else"); }), "There is no profile named \"Nothing\".");
}

TEST(Profiles, TheDefaultCannotBeDeletedOrRenamed) {
  TConfig config;
  TProfiles profiles = config.Open();
  TProgram program;
  // All three spellings mean the same profile, so the protection cannot compare the text exactly.
  for (const char* name : {"Default", "default", "DEFAULT"}) {
    EXPECT_EQ(ErrorOf([&] { profiles.Delete(name, program.Model); }), "The profile \"Default\" cannot be deleted.");
    EXPECT_EQ(ErrorOf([&] { profiles.Rename(name, "Mine"); }), "The profile \"Default\" cannot be renamed.");
  }
  EXPECT_EQ(config.Files(), std::vector<std::string>{"Default.xml"});
  // Removed by hand, it is made again.
  fs::remove(config.Folder / "Default.xml");
  // Refresh reads the folder again and restores Default if it is gone, since Default has to exist
  // as the fallback for a deleted profile and for unknown programs.
  profiles.Refresh();
  EXPECT_EQ(profiles.Names(), std::vector<std::string>{"Default"});
  EXPECT_EQ(config.Text("Default"), StartUpText());
}

TEST(Profiles, DeletingTheActiveProfileOpensDefault) {
  TConfig config;
  TProfiles profiles = config.Open();
  TProgram program;
  profiles.Activate("Default", program.Model);
  program.Set("B", 0x00210000);
  profiles.Create("Game");
  // Writes the change to B into Default before Game is loaded. The check on Default after the
  // deletion relies on that.
  profiles.Activate("Game", program.Model);
  EXPECT_EQ(program.Code("B"), StartB) << "Game starts from the start-up assignments";
  program.Set("A", 0x00200000);
  // Deleting the active profile returns the result of opening Default, so the caller can show its
  // note as for a switch. The unsaved change to A goes with the deleted profile.
  std::optional<TProfileOpen> load = profiles.Delete("Game", program.Model);
  ASSERT_TRUE(load.has_value());
  EXPECT_TRUE(load->Loaded);
  EXPECT_EQ(profiles.Active(), "Default");
  EXPECT_EQ(program.Code("B"), 0x00210000u) << "what Default was left with";
  EXPECT_EQ(program.Code("A"), StartA);
  EXPECT_EQ(config.Files(), std::vector<std::string>{"Default.xml"});
  // The object must have moved on to Default entirely. If it still pointed at Game, this call
  // would bring the deleted file back.
  EXPECT_NO_THROW(profiles.Keep(program.Model));
  EXPECT_EQ(config.Files(), std::vector<std::string>{"Default.xml"}) << "the deleted profile is not written again";
}

TEST(Profiles, SwitchingKeepsTheChangesAndStartsTheNextFromStartUp) {
  TConfig config;
  TProfiles profiles = config.Open();
  profiles.Create("Game");
  // A hand-made profile that names one button only.
  WriteFile((config.Folder / "Sparse.xml").string(),
            "<Setting os=\"Windows\"><WiiUGamePad><Button name=\"X\" value=\"9\"/></WiiUGamePad></Setting>");
  profiles.Refresh();
  TProgram program;
  profiles.Activate("Game", program.Model);
  program.Set("A", 0x00200000);
  // A layer code, turbo, a region and a motion setting are kinds of state that Sparse does not
  // mention. Without a full reset they would leak from Game into it.
  program.Bindings.SetLayerCode(program.Pad("B"), 2, 0x2001);
  program.Bindings.SetTurbo(program.Pad("B"), 0, 15);
  program.Regions.AddRegion(5, "Jump", {1, 2, 3, 4}, true);
  TMotionSettings motion;
  motion.Trackpad = true;
  program.Motion.Configure(motion);

  profiles.Activate("sparse", program.Model);  // the changes to Game are written first
  // Opened as "sparse", but the active name is the stored spelling.
  EXPECT_EQ(profiles.Active(), "Sparse");
  EXPECT_EQ(program.Code("A"), StartA);
  EXPECT_EQ(program.Bindings.Find(program.Pad("B"))->LayerMask, 0) << "the start-up assignments have no layers";
  EXPECT_EQ(program.Bindings.Find(program.Pad("B"))->Turbo, 0);
  EXPECT_EQ(program.Bindings.Find(program.Pad("X"))->Code, 9u);
  EXPECT_TRUE(program.Regions.Regions().empty());
  EXPECT_FALSE(program.Motion.Settings().Trackpad);

  // A new program and a new TProfiles, so the values below were read from Game's file. They are
  // there only because the switch wrote them.
  TProgram later;
  TProfiles again = config.Open();
  again.Activate("Game", later.Model);
  EXPECT_EQ(later.Code("A"), 0x00200000u);
  EXPECT_EQ(later.Bindings.Find(later.Pad("B"))->CodeIn(2), 0x2001u);
  EXPECT_EQ(later.Bindings.Find(later.Pad("B"))->Turbo, 15);
  ASSERT_EQ(later.Regions.Regions().size(), 1u);
  EXPECT_EQ(later.Regions.Regions()[0]->Name, "Jump");
  EXPECT_TRUE(later.Motion.Settings().Trackpad);
  EXPECT_EQ(ErrorOf([&] { again.Activate("Missing", later.Model); }), "There is no profile named \"Missing\".");
  // An unknown name fails before anything is changed, so the active profile stays.
  EXPECT_EQ(again.Active(), "Game");
}

TEST(Profiles, TheActiveProfileIsWrittenOnlyWhenItChanged) {
  TConfig config;
  TProfiles profiles = config.Open();
  TProgram program;
  profiles.Activate("Default", program.Model);
  const fs::path file = config.Folder / "Default.xml";
  // Someone's edit stays while nothing changes here.
  std::ofstream(file, std::ios::app) << "<!-- kept -->";
  // The file differs from the model's text by the appended comment, yet the model has not changed
  // since it was loaded, and that is what counts.
  EXPECT_NO_THROW(profiles.Keep(program.Model));
  EXPECT_NE(ReadFile(file.string()).find("<!-- kept -->"), std::string::npos);
  program.Set("B", 0x00210000);
  EXPECT_NO_THROW(profiles.Keep(program.Model));
  EXPECT_EQ(ReadFile(file.string()).find("<!-- kept -->"), std::string::npos);
  std::ofstream(file, std::ios::app) << "<!-- again -->";
  // After a write the point of comparison has to move to what was written. Otherwise the change to
  // B would count as new each time and this edit would be lost.
  EXPECT_NO_THROW(profiles.Keep(program.Model));
  EXPECT_NE(ReadFile(file.string()).find("<!-- again -->"), std::string::npos);
  // Programs are changes too.
  profiles.SetPrograms("Default", {{"game.exe", ""}});
  // The model is unchanged here; the new program list alone must cause the write.
  EXPECT_NO_THROW(profiles.Keep(program.Model));
  EXPECT_NE(ReadFile(file.string()).find("<Program exe=\"game.exe\" />"), std::string::npos);
  EXPECT_EQ(config.Files(), std::vector<std::string>{"Default.xml"}) << "no temporary file left";
}

// A run that only reads (the headless runner) leaves every profile's file as it found it, also a
// hand-made one that a write would fill in, while switching and deleting still work.
TEST(Profiles, ProfilesThatAreOnlyReadAreNeverWrittenBySwitching) {
  TConfig config;
  TProfiles profiles = config.Open();
  // Set before anything is activated, because the first switch away would otherwise write the
  // profile.
  profiles.KeepsActive = false;
  const std::string sparse = "<Setting os=\"Windows\"><WiiUGamePad><Button name=\"X\" value=\"9\"/></WiiUGamePad></Setting>";
  WriteFile((config.Folder / "Sparse.xml").string(), sparse);
  profiles.Refresh();
  const std::string before = config.Text("Default");
  TProgram program;
  profiles.Activate("Sparse", program.Model);
  EXPECT_EQ(program.Bindings.Find(program.Pad("X"))->Code, 9u);
  program.Set("A", 0x00200000);
  // With KeepsActive off this does nothing and reports no error, although A was changed.
  EXPECT_NO_THROW(profiles.Keep(program.Model));
  EXPECT_EQ(profiles.Activate("Default", program.Model).Loaded, true);
  // Opening Default drops the unsaved change to A, and the files checked next show that it was not
  // written anywhere.
  EXPECT_EQ(program.Code("A"), StartA);
  EXPECT_EQ(config.Text("Sparse"), sparse);
  EXPECT_EQ(config.Text("Default"), before);
  EXPECT_EQ(config.Files(), (std::vector<std::string>{"Default.xml", "Sparse.xml"}));
}

TEST(Profiles, ChangesThatCannotBeSavedKeepTheProfileOpen) {
  TConfig config;
  TProfiles profiles = config.Open();
  profiles.Create("Game");
  TProgram program;
  profiles.Activate("Game", program.Model);
  // Something in the way of the file.
  fs::remove(config.Folder / "Game.xml");
  // A folder with something in it now has the file's name, so no file can be put in its place and
  // the write fails on every attempt.
  fs::create_directories(config.Folder / "Game.xml" / "in the way");
  program.Set("A", 0x00200000);
  EXPECT_EQ(ErrorOf([&] { profiles.Keep(program.Model); }).rfind("The profile \"Game\" could not be saved (", 0), 0u);
  // The write comes before the reset of the model. In the other order a failed save would lose the
  // user's changes with nothing left to write again.
  const std::string error = ErrorOf([&] { profiles.Activate("Default", program.Model); });
  EXPECT_EQ(error.rfind("The profile \"Game\" could not be saved (", 0), 0u) << error;
  EXPECT_NE(error.find(". \"Default\" was not opened, so that nothing is lost."), std::string::npos) << error;
  // After the failure both the active name and the model are as before, so the user can remove the
  // obstacle and try again.
  EXPECT_EQ(profiles.Active(), "Game");
  EXPECT_EQ(program.Code("A"), 0x00200000u);
  fs::remove_all(config.Folder / "Game.xml");
  // The same call succeeds once the way is free, and it writes the change that was held back.
  EXPECT_NO_THROW(profiles.Activate("Default", program.Model));
  EXPECT_NE(config.Text("Game"), StartUpText());
}

TEST(Profiles, AnOldFileIsLeftByteForByteWhileNothingChanges) {
  TConfig config;
  TProfiles profiles = config.Open();
  TProgram before;
  before.Set("A", 0x00200000);
  before.Regions.AddRegion(7, "Jump", {10.25f, 20, 60.25f, 70}, true);
  const fs::path file = config.Folder / "Old.xml";
  // Written by SaveSettings and not through TProfiles, so the file is one that this object has not
  // compared or written before.
  SaveSettings(before.Model, file.string());  // a plain settings file, as Save writes it
  const std::string old = ReadFile(file.string());
  const auto written = fs::last_write_time(file);
  profiles.Refresh();
  TProgram program;
  EXPECT_TRUE(profiles.Activate("Old", program.Model).Loaded);
  EXPECT_NO_THROW(profiles.Keep(program.Model));
  EXPECT_EQ(ReadFile(file.string()), old);
  // The time stamp catches a write that puts back the same bytes, which the text comparison alone
  // would miss.
  EXPECT_EQ(fs::last_write_time(file), written);
  profiles.Export("Old", config.Temp.Path / "out.xml");
  EXPECT_EQ(ReadFile((config.Temp.Path / "out.xml").string()), old);
}

TEST(Profiles, ARenamedActiveProfileIsKeptUnderItsNewName) {
  TConfig config;
  TProfiles profiles = config.Open();
  profiles.Create("Game");
  TProgram program;
  profiles.Activate("Game", program.Model);
  // The active profile's target has to follow the rename. If it kept the old file, the next Keep
  // would make Game.xml again and leave Racing without the change.
  EXPECT_EQ(profiles.Rename("Game", "Racing"), "Racing");
  EXPECT_EQ(profiles.Active(), "Racing");
  program.Set("A", 0x00200000);
  EXPECT_NO_THROW(profiles.Keep(program.Model));
  EXPECT_EQ(config.Files(), (std::vector<std::string>{"Default.xml", "Racing.xml"}));
  EXPECT_NE(config.Text("Racing"), StartUpText());
}

TEST(Profiles, ImportTakesFilesThatLoadAndNamesThemAfterTheFile) {
  TConfig config;
  TProfiles profiles = config.Open();
  const fs::path shared = config.Temp.Path / "Mario Kart.xml";
  // The comment and the line layout are not what the program writes itself, so finding them in the
  // profile shows that import copies the file after checking that it loads.
  const std::string text =
      "<?xml version=\"1.0\"?>\n<!-- from a friend -->\n<Setting os=\"Windows\"><WiiUGamePad><Button name=\"A\" "
      "value=\"4\"/></WiiUGamePad><Programs><Program exe=\"mk8.exe\"/></Programs></Setting>\n";
  WriteFile(shared.string(), text);
  EXPECT_EQ(profiles.Import(shared), "Mario Kart");
  EXPECT_EQ(config.Text("Mario Kart"), text) << "copied as it is";
  // The programs are known straight after the import, without activating the profile or calling
  // Refresh.
  EXPECT_EQ(profiles.Programs("Mario Kart"), (std::vector<TProfileProgram>{{"mk8.exe", ""}}));
  // The first free number is used, starting at 2. The same file may be imported more than once,
  // and existing profiles are not replaced.
  EXPECT_EQ(profiles.Import(shared), "Mario Kart 2");
  EXPECT_EQ(profiles.Import(shared), "Mario Kart 3");
  // A name in another letter case is taken too.
  const fs::path lower = config.Temp.Path / "lower" / "mario kart.xml";
  fs::create_directories(lower.parent_path());
  WriteFile(lower.string(), text);
  // "Mario Kart", "Mario Kart 2" and "Mario Kart 3" are all taken regardless of letter case, so 4
  // is next. The spelling comes from this file.
  EXPECT_EQ(profiles.Import(lower), "mario kart 4");
  // A file name that is no profile name is made one.
  const fs::path device = config.Temp.Path / "con.xml";
  WriteFile(device.string(), text);
  // "con" is a device name, so the name is made valid first and would be numbered after that if it
  // were taken.
  EXPECT_EQ(profiles.Import(device), "con_");
  const fs::path longName = config.Temp.Path / (std::string(70, 'L') + ".xml");
  WriteFile(longName.string(), text);
  EXPECT_EQ(profiles.Import(longName), std::string(64, 'L'));
  // The number has to fit into the 64 characters: " 2" takes two, so the name is cut to 62. Adding
  // it to the full 64 would give a name that is refused.
  EXPECT_EQ(profiles.Import(longName), std::string(62, 'L') + " 2");

  TProgram program;
  profiles.Activate("Mario Kart 2", program.Model);
  EXPECT_EQ(program.Code("A"), 4u);
}

TEST(Profiles, ImportRefusesWhatDoesNotLoadWithTheReadersError) {
  TConfig config;
  TProfiles profiles = config.Open();
  struct TCase {
    const char* Label;
    std::string Text;
    // Compared as the start of the error, so the text stops where the parser's own wording or
    // further detail begins.
    std::string Message;  // the start of the error; the file's name is put in front
  };
  const TCase cases[] = {
      {"not well-formed", "<?xml version=\"1.0\"?>\n<Setting os=\"Windows\">\n<WiiUGamePad>\n</Setting>\n",
       ": line 4, column 3: "},
      {"not a settings file", "<html/>", " is not a settings file: its root element is <html>"},
      {"empty", "", ": line 1, column 1: No document element found"},
      {"bad value", "<Setting os=\"Windows\">\n<WiiUGamePad>\n<Button name=\"A\" value=\"lots\"/>\n</WiiUGamePad></Setting>",
       ": line 3: Settings file: 'lots' is not an integer"},
      {"bad program", "<Setting os=\"Windows\">\n<Programs>\n\n<Program exe=\"a/b.exe\"/></Programs></Setting>",
       ": line 4: Settings file: 'a/b.exe' is not a program's file name"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    const fs::path file = config.Temp.Path / "Shared.xml";
    WriteFile(file.string(), c.Text);
    const std::string error = ErrorOf([&] { profiles.Import(file); });
    // The full path stands first, so the user can tell which file was refused.
    EXPECT_EQ(error.rfind(file.string() + c.Message, 0), 0u) << error;
  }
  const fs::path mac = config.Temp.Path / "Mac.xml";
  WriteFile(mac.string(), "<Setting os=\"Mac\"/>");
  // This file is well-formed and has the right root. It is refused for its os attribute alone.
  EXPECT_EQ(ErrorOf([&] { profiles.Import(mac); }).rfind("The settings file \"" + mac.string() + "\" is not imported: it is for \"Mac\"", 0),
            0u);
  EXPECT_EQ(ErrorOf([&] { profiles.Import(config.Temp.Path / "none.xml"); }),
            "There is no settings file \"" + (config.Temp.Path / "none.xml").string() + "\".");
  // The path exists but is a folder, which gets its own reason instead of the message for a
  // missing file.
  EXPECT_NE(ErrorOf([&] { profiles.Import(config.Temp.Path); }).find("could not be read (it is a folder)"), std::string::npos);
  EXPECT_EQ(profiles.Names(), std::vector<std::string>{"Default"});
  // A refused import leaves neither a profile nor a partly copied file. Unlike a damaged profile,
  // the file outside is not moved.
  EXPECT_EQ(config.Files(), std::vector<std::string>{"Default.xml"});
}

TEST(Profiles, TheListIsSortedAndHoldsOnlyProfileFiles) {
  TConfig config;
  TProfiles profiles = config.Open();
  for (const char* name : {"gamma", "Beta", "alpha", "\xC3\x89t\xC3\xA9", "Zed"}) WriteFile((config.Folder / (std::string(name) + ".xml")).string(), StartUpText());
  // Where letter case counts, Beta.xml and beta.xml can both exist but name one profile, so one of
  // them is passed over. It still blocks its name, as the rename at the end shows.
  WriteFile((config.Folder / "beta.xml").string(), StartUpText());  // the same as Beta where case counts
  WriteFile((config.Folder / "notes.txt").string(), "");
  // Without ".xml" the name is "trailing.", which the name check refuses, so the file is no
  // profile. The next ones are left out for their set-aside form, their extension and for being a
  // folder.
  WriteFile((config.Folder / "trailing..xml").string(), StartUpText());
  WriteFile((config.Folder / "Game broken 20240102-030405.xml").string(), "<broken");
  WriteFile((config.Folder / "Game.xml.0123456789ab.tmp").string(), "");
  fs::create_directories(config.Folder / "folder.xml");
  profiles.Refresh();
  // Letter case is ignored in the order: by bytes "Zed" would come before "alpha". É is not sorted
  // as an E and comes after the ASCII letters.
  EXPECT_EQ(profiles.Names(), (std::vector<std::string>{"alpha", "Beta", "Default", "gamma", "Zed", "\xC3\x89t\xC3\xA9"}));
  // The one passed over is never written over either.
  EXPECT_NE(ErrorOf([&] { profiles.Rename("Beta", "beta"); }).find("already exists (the file"), std::string::npos);
}

TEST(Profiles, ProgramsSelectTheFirstProfileThatNamesThem) {
  TConfig config;
  TProfiles profiles = config.Open();
  profiles.Create("Racing");
  profiles.Create("Arcade");
  TProgram program;
  profiles.Activate("Racing", program.Model);
  // Racing is active, so its list is held in memory until Keep, while a list for another profile
  // goes to its file at once.
  profiles.SetPrograms("Racing", {{"supertuxkart", ""}, {"", "Dolphin"}});
  profiles.SetPrograms("Arcade", {{"SuperTuxKart", ""}, {"mame.exe", ""}});  // not active: written at once
  EXPECT_NE(config.Text("Arcade").find("<Program exe=\"mame.exe\" />"), std::string::npos);
  EXPECT_EQ(config.Text("Racing").find("Programs"), std::string::npos) << "the active one waits for Keep";

  // Both profiles name this program. The order of the list decides, not the order of creation, in
  // which Racing came first.
  EXPECT_EQ(profiles.ProfileFor("SUPERTUXKART", "x"), "Arcade") << "Arcade comes first in the list";
  EXPECT_EQ(profiles.ProfileFor("C:\\Emulators\\MAME.EXE", ""), "Arcade");
  EXPECT_EQ(profiles.ProfileFor("dolphin-emu", "Dolphin"), "Racing");
  // Without a match the answer is Default, so a program that no profile names has a profile too.
  EXPECT_EQ(profiles.ProfileFor("dolphin-emu", "dolphin"), "Default") << "classes compare exactly";
  EXPECT_EQ(profiles.ProfileFor("explorer.exe", "CabinetWClass"), "Default");

  EXPECT_EQ(ErrorOf([&] { profiles.SetPrograms("Arcade", {{"a\\b.exe", ""}}); }).rfind("'a\\b.exe' cannot be a program's file name", 0), 0u);
  EXPECT_EQ(ErrorOf([&] { profiles.SetPrograms("Arcade", {{"", ""}}); }),
            "A program that selects a profile needs a file name, a window class or both.");
  // The list is checked before it replaces the old one, so a refusal leaves the two entries in
  // place.
  EXPECT_EQ(profiles.Programs("Arcade").size(), 2u) << "a refused list changes nothing";

  // Read from the files at the next start.
  ASSERT_NO_THROW(profiles.Keep(program.Model));
  // Racing's list is there because Keep wrote it; before that call a new object would not have
  // found it.
  TProfiles again = config.Open();
  EXPECT_EQ(again.ProfileFor("", "Dolphin"), "Racing");
  EXPECT_EQ(again.ProfileFor("mame.exe", ""), "Arcade");
  profiles.SetPrograms("Arcade", {});
  // An empty list takes the whole element out, and the file is equal to a new one byte for byte.
  EXPECT_EQ(config.Text("Arcade"), StartUpText()) << "no programs: the file of earlier versions";
  // This second object has its own copy of the lists, so it sees the change to the file only after
  // reading the folder again.
  again.Refresh();
  EXPECT_EQ(again.ProfileFor("mame.exe", ""), "Default");
}

TEST(Profiles, AProfileFileThatDoesNotReadIsSetAsideWhenOpened) {
  TConfig config;
  TProfiles profiles = config.Open();
  // Well-formed and with the right root, but with an entry that names no program, so the load
  // fails at the conversion and not in the parser.
  const std::string broken = "<Setting os=\"Windows\"><Programs><Program/></Programs></Setting>";
  WriteFile((config.Folder / "Game.xml").string(), broken);
  profiles.Refresh();
  // Listing the folder does not fail on a damaged file or move it. The profile simply has no
  // programs until it is opened.
  EXPECT_TRUE(profiles.Programs("Game").empty());
  TProgram program;
  // A value the start-up state does not have. Finding StartA afterwards proves that the reset
  // happens even when the file cannot be read.
  program.Set("A", 0x00200000);
  TProfileOpen load = profiles.Activate("Game", program.Model);
  EXPECT_FALSE(load.Loaded);
  EXPECT_NE(load.Note.find("names no program"), std::string::npos) << load.Note;
  EXPECT_EQ(program.Code("A"), StartA);
  std::vector<std::string> files = config.Files();
  // Default.xml and the file set aside. Game.xml itself is not there yet, unlike Default, which is
  // made again at once.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1].rfind("Game broken ", 0), 0u) << files[1];
  EXPECT_EQ(ReadFile((config.Folder / files[1]).string()), broken);
  EXPECT_EQ(profiles.Names(), (std::vector<std::string>{"Default", "Game"})) << "still the active profile";
  // The model has not changed since the profile was opened, but there is no file, so Keep has to
  // write one. Comparing the model alone would leave the profile without a file.
  ASSERT_NO_THROW(profiles.Keep(program.Model));
  EXPECT_EQ(config.Text("Game"), StartUpText());
  EXPECT_EQ(ReadFile((config.Folder / files[1]).string()), broken);
}

TEST(Profiles, WithoutAConfigFolderNothingIsWritten) {
  TProfiles profiles({}, {});
  // Empty paths are accepted by the constructor and refused by Open, with a sentence that can be
  // shown to the user.
  EXPECT_EQ(ErrorOf([&] { profiles.Open(); }), "The system names no folder for this user's own files, so profiles cannot be kept.");
}

}  // namespace
}  // namespace kestrova
