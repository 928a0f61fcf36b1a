/*
 * Checks that TCurrentSettings carries a program's settings from one run to the next through a
 * single XML file. A TProgram bundles controllers, bindings, regions and motion behind one
 * TSettingsModel; Load fills that model from the file and Keep writes it back. The tests tell a
 * real write from a skipped one by a marker appended to the file by hand, and judge a failed load
 * by the folder's listing. Keep has to leave the file alone while the model is as it was last
 * loaded or written.
 */
#include "settings/current_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../mapping/caption_view.h"
#include "mapping/startup_bindings.h"
#include "temp_folder.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// A program's settings as the window holds them.
struct TProgram {
  // The body runs after the members below are built, so the bindings and controllers are complete
  // when the start-up assignments go in. Members are built in the order they are declared, and
  // Bindings, Regions and Model take the ones above them.
  TProgram() { BindStartUpControls(Bindings, Controllers); }
  TControllerSet Controllers;
  TCaptionView View;
  TControlBindings Bindings{&View};
  TScreenRegions Regions{Bindings};
  TGamePadMotion Motion;
  TSettingsModel Model{Controllers, Bindings, Regions, &Motion};
  // The pointer belongs to Controllers and lives no longer than this program. An unknown name
  // gives null, so a test must name a control the pad has.
  TGameControl* Pad(const char* name) const {
    for (const auto& control : Controllers.GamePad->Controls)
      if (control->Name == name) return control.get();
    return nullptr;
  }
};

// Binary mode keeps the line ends as they are on disk, so texts compare byte for byte. A file that
// does not open reads as an empty string.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorted because directory_iterator promises no order.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CurrentSettingsTest, WhatIsSetComesBackAtTheNextStart) {
  TempFolder folder;
  const fs::path file = folder.Path / "config" / "Current settings.xml";
  {
    // The scope ends the first program, so whatever next shows below can only have come through
    // the file.
    TProgram program;
    TCurrentSettings current(file);
    EXPECT_FALSE(current.Load(program.Model));  // none yet
    program.Bindings.SetAssignment(program.Pad("A"), 0x00200000);
    TMotionSettings motion = program.Motion.Settings();
    motion.GyroTarget = TGyroTarget::Pointer;
    motion.Trackpad = true;
    program.Motion.Configure(motion);
    current.Keep(program.Model);  // the folder is made too
  }
  TProgram next;
  TCurrentSettings current(file);
  EXPECT_TRUE(current.Load(next.Model));
  EXPECT_EQ(next.Bindings.Find(next.Pad("A"))->Code, 0x00200000u);
  EXPECT_EQ(next.Motion.Settings().GyroTarget, TGyroTarget::Pointer);
  EXPECT_TRUE(next.Motion.Settings().Trackpad);
  EXPECT_EQ(Names(file.parent_path()), std::vector<std::string>{"Current settings.xml"}) << "no temporary file left";
}

TEST(CurrentSettingsTest, WritesOnlyWhenSomethingChanged) {
  TempFolder folder;
  const fs::path file = folder.Path / "Current settings.xml";
  TProgram program;
  TCurrentSettings current(file);
  ASSERT_NO_THROW(current.Keep(program.Model));
  const auto written = fs::last_write_time(file);
  // Another program's (or the user's) edit stays while nothing changes here.
  std::ofstream(file, std::ios::app) << "<!-- kept -->";
  // A comment after the root element is still valid XML, and a rewrite would drop it. If it is
  // still there, Keep did not write.
  EXPECT_NO_THROW(current.Keep(program.Model));
  EXPECT_NE(Read(file).find("<!-- kept -->"), std::string::npos);
  program.Bindings.SetAssignment(program.Pad("B"), 0x00210000);
  EXPECT_NO_THROW(current.Keep(program.Model));
  EXPECT_EQ(Read(file).find("<!-- kept -->"), std::string::npos);
  // Not "greater": two quick writes can get the same time stamp on a coarse clock. The lost marker
  // above is the real proof of the write.
  EXPECT_GE(fs::last_write_time(file), written);
}

TEST(CurrentSettingsTest, AFileJustReadIsNotWrittenAgainWhileNothingChanged) {
  TempFolder folder;
  const fs::path file = folder.Path / "Current settings.xml";
  {
    TProgram program;  // no regions: the file has no Screen
    ASSERT_NO_THROW(TCurrentSettings(file).Keep(program.Model));
  }
  std::ofstream(file, std::ios::app) << "<!-- kept -->";
  TProgram next;
  TCurrentSettings current(file);
  // The file now differs from what this model would write, by the marker. Keep must therefore
  // compare with the settings as loaded, not with the file's text.
  ASSERT_TRUE(current.Load(next.Model));
  EXPECT_NO_THROW(current.Keep(next.Model));
  EXPECT_NE(Read(file).find("<!-- kept -->"), std::string::npos);
}

// A file that does not read is kept aside for the user, never overwritten by the defaults.
TEST(CurrentSettingsTest, ABrokenFileIsMovedAsideAndKept) {
  struct TCase {
    const char* Label;
    std::string Text;
  };
  // The cases fail at different stages: two are not well-formed XML, one has the wrong root
  // element, and the last parses but holds a value that is no number.
  const TCase cases[] = {
      {"cut short", "<?xml version=\"1.0\"?>\n<Setting os=\"Windows\"><WiiUGamePad><Button name=\"A\""},
      {"not a settings file", "<html></html>"},
      {"empty", ""},
      {"a value that does not convert",
       "<Setting os=\"Windows\"><WiiUGamePad><Button name=\"A\" value=\"lots\"/></WiiUGamePad></Setting>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TempFolder folder;
    const fs::path file = folder.Path / "Current settings.xml";
    std::ofstream(file, std::ios::binary) << c.Text;
    TProgram program;
    TCurrentSettings current(file);
    std::string problem;
    try {
      current.Load(program.Model);
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
      problem = e.what();
    }
    EXPECT_NE(problem.find("could not be read"), std::string::npos) << problem;
    std::vector<std::string> names = Names(folder.Path);
    ASSERT_EQ(names.size(), 1u);
    // rfind with position 0 looks at the very start and nowhere else, so a result of 0 means
    // "starts with".
    EXPECT_EQ(names[0].rfind("Current settings broken ", 0), 0u) << names[0];
    EXPECT_EQ(Read(folder.Path / names[0]), c.Text);
    EXPECT_NE(problem.find(names[0]), std::string::npos) << problem;
    // From here on the current file is this run's.
    EXPECT_NO_THROW(current.Keep(program.Model));
    // The file set aside and a new current one. Keep must not reuse or replace the first.
    EXPECT_EQ(Names(folder.Path).size(), 2u);
    EXPECT_EQ(Read(folder.Path / names[0]), c.Text);
  }
}

}  // namespace
}  // namespace kestrova
