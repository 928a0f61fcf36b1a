/*
 * Writes a program's controller codes, screen regions and motion settings as settings XML, reads
 * them back, and checks both the text and the resulting state. A round trip changes one TProgram,
 * saves it and loads the text into a second, freshly started one, so changed values found there
 * must have come through the XML. Hand-written bodies are wrapped by File and loaded by LoadText
 * through a real temporary file. Codes, RegionStates and LayersAndTurbo flatten the state into
 * plain values, because control pointers differ between two programs. Tests of bad input use these
 * values to tell files that change nothing from errors that keep what was applied before them.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "../mapping/caption_view.h"
#include "mapping/update_view.h"
#include "mapping/startup_bindings.h"
#include "settings/settings_store.h"
#include "temp_folder.h"

namespace kestrova {
namespace {

// A copy of one region's visible state, with the code taken from the bindings, so it can be
// compared after the region is removed or against another program's regions.
struct TRegionState {
  std::string Name;
  float Left, Top, Right, Bottom;
  bool Enabled;
  AssignmentCode Code;
  // Compares the floats exactly. That works here because the coordinates in use, such as 30.25,
  // have exact binary values. A NaN coordinate would make a state unequal even to itself.
  friend bool operator==(const TRegionState&, const TRegionState&) = default;
};

// GoogleTest finds this operator through the type's namespace and prints the fields when a
// comparison of region states fails. Without it the failure would show raw bytes.
std::ostream& operator<<(std::ostream& out, const TRegionState& r) {
  return out << r.Name << " " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << " "
             << r.Enabled << " " << r.Code;
}

// The program's state as a window shows it, right after start.
struct TProgram {
  // Gives the controls their start codes, so tests that compare with the state right after start
  // need no further setup.
  TProgram() { BindStartUpControls(Bindings, Controllers); }

  // Members are constructed in the order of declaration, and the later ones are built from the
  // earlier: Bindings takes the address of View, Regions takes Bindings, and Model takes the
  // controllers, bindings, regions and motion. Keep this order when adding members.
  TControllerSet Controllers;
  TCaptionView View;
  TControlBindings Bindings{&View};
  TScreenRegions Regions{Bindings};
  TGamePadMotion Motion;
  TSettingsModel Model{Controllers, Bindings, Regions, &Motion};

  // The result of Find is dereferenced without a check, so the control must have a binding. The
  // controls of regions qualify too, as RegionStates passes them here.
  AssignmentCode Code(const TGameControl* control) const { return Bindings.Find(control)->Code; }
  // Every mapped control's code, in mapped order.
  std::vector<AssignmentCode> Codes() const {
    // The position in this list stands for the control. Two programs, or two moments of one
    // program, can therefore be compared element by element.
    std::vector<AssignmentCode> codes;
    for (TGameControl* control : MappedControls(Controllers)) codes.push_back(Code(control));
    return codes;
  }
  std::vector<TRegionState> RegionStates() const {
    std::vector<TRegionState> states;
    for (const auto& r : Regions.Regions()) {
      states.push_back({r->Name, r->Rect.Left, r->Rect.Top, r->Rect.Right, r->Rect.Bottom, r->Enabled,
                        Code(r->Control)});
    }
    return states;
  }
  // Gives null when the GamePad has no control of that name, so callers pass names that exist.
  TGameControl* Pad(const char* name) const { return Find(*Controllers.GamePad, name); }
  // Takes the first control whose name matches exactly, including upper and lower case. The
  // controller keeps ownership of the returned control.
  static TGameControl* Find(const TController& controller, const std::string& name) {
    for (const auto& c : controller.Controls)
      if (c->Name == name) return c.get();
    return nullptr;
  }
};

// A document with os "Windows" whose body is the given XML, as a user might edit it.
std::string File(const std::string& body, const std::string& os = "os=\"Windows\"") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting " + os + ">\n" + body + "</Setting>\n";
}

// Goes through a file so that LoadSettings itself is tested. The folder object lives until the
// function returns, which covers the whole load. Exceptions from the load pass on to the caller.
TSettingsLoadResult LoadText(TProgram& program, const std::string& text) {
  TempFolder folder;
  WriteFile(folder.File("Settings.xml"), text);
  return LoadSettings(program.Model, folder.File("Settings.xml"));
}

// Counts direct children only. A remote's own 11 buttons are therefore counted apart from the 6
// and 23 inside its extensions.
int CountButtons(pugi::xml_node node) {
  int count = 0;
  for (pugi::xml_node b : node.children("Button")) {
    (void)b;
    ++count;
  }
  return count;
}

TEST(SettingsStore, SavingRightAfterStartWritesEveryMappedControl) {
  TProgram program;
  TSettingsDocument document = BuildSettingsDocument(program.Model);
  pugi::xml_node setting = document.Setting().XmlNode();
  EXPECT_STREQ(setting.attribute("os").value(), "Windows");

  pugi::xml_node pad = setting.child("WiiUGamePad");
  EXPECT_EQ(CountButtons(pad), 26);
  // The Screen element is left out when there are no regions, so without regions the GamePad's
  // children are its buttons followed by Motion, as the checks on the first and last children
  // show.
  EXPECT_FALSE(pad.child("Screen")) << "no regions, no Screen";
  EXPECT_STREQ(pad.find_child_by_attribute("Button", "name", "HOME").attribute("value").value(), "2293760");
  EXPECT_FALSE(pad.find_child_by_attribute("Button", "name", "SYNC"));
  EXPECT_STREQ(pad.first_child().attribute("name").value(), "HOME");
  EXPECT_STREQ(pad.last_child().previous_sibling().attribute("name").value(), "LStickLeft");
  EXPECT_STREQ(pad.last_child().name(), "Motion");

  int order = 0;
  for (pugi::xml_node remote : setting.child("WiiRemotes").children()) {
    EXPECT_STREQ(remote.name(), "WiiRemote");
    // Incrementing inside the check demands that the orders are 1, 2, 3, 4 without a gap. The
    // check after the loop is needed as well, because a loop over too few elements, or none, would
    // pass in silence.
    EXPECT_EQ(remote.attribute("order").as_int(), ++order);
    EXPECT_EQ(CountButtons(remote), 11);
    // Collects type and button count in document order, so a swapped, missing or additional
    // extension shows as one unequal list.
    std::vector<std::tuple<std::string, int>> extensions;
    for (pugi::xml_node e : remote.child("Extensions").children())
      extensions.emplace_back(e.attribute("type").value(), CountButtons(e));
    EXPECT_EQ(extensions, (std::vector<std::tuple<std::string, int>>{{"Nunchuk", 6}, {"ClassicController", 23}}));
    EXPECT_STREQ(remote.last_child().name(), "Extensions");
  }
  EXPECT_EQ(order, 4);

  order = 0;
  for (pugi::xml_node cube : setting.child("GCControllers").children()) {
    EXPECT_STREQ(cube.name(), "GCController");
    EXPECT_EQ(cube.attribute("order").as_int(), ++order);
    EXPECT_EQ(CountButtons(cube), 20);
    // Only the first GameCube controller is checked for codes of 0 here. For the others the button
    // count and order are compared.
    if (order == 1) {
      for (pugi::xml_node b : cube.children("Button")) EXPECT_STREQ(b.attribute("value").value(), "0");
    }
  }
  EXPECT_EQ(order, 4);

  order = 0;
  for (pugi::xml_node pro : setting.child("WiiUProControllers").children()) {
    EXPECT_STREQ(pro.name(), "WiiUProController");
    EXPECT_EQ(pro.attribute("order").as_int(), ++order);
    EXPECT_EQ(CountButtons(pro), 25);
  }
  EXPECT_EQ(order, 4);

  std::vector<std::string> rootChildren;
  for (pugi::xml_node c : setting.children()) rootChildren.push_back(c.name());
  EXPECT_EQ(rootChildren,
            (std::vector<std::string>{"WiiUGamePad", "WiiRemotes", "GCControllers", "WiiUProControllers"}));
}

TEST(SettingsStore, SavingAndLoadingRightAfterStartChangesNothing) {
  TempFolder folder;
  TProgram saved;
  SaveSettings(saved.Model, folder.File("Settings.xml"));

  TProgram program;
  const std::vector<AssignmentCode> before = program.Codes();
  // Start-up has already produced captions. Clearing them means the count below reflects only what
  // the load set, which shows that a code equal to the present one is still assigned again.
  program.View.Captions.clear();
  TSettingsLoadResult result = LoadSettings(program.Model, folder.File("Settings.xml"));
  EXPECT_TRUE(result.Applied);
  EXPECT_EQ(result.SelectedRegion, nullptr);
  EXPECT_EQ(program.Codes(), before);
  EXPECT_EQ(program.Regions.size(), 0u);
  // Every mapped control was set again and shows its code's name.
  EXPECT_EQ(program.View.Captions.size(), MappedControls(program.Controllers).size());
  EXPECT_EQ(program.View.Captions[program.Pad("LStickClick")], "Click 1");
  EXPECT_EQ(program.View.Captions[program.Pad("LStickUp")], "Mouse Y-");
}

TEST(SettingsStore, CodesAndRegionsRoundTrip) {
  TempFolder folder;
  TProgram saved;
  saved.Bindings.SetAssignment(saved.Pad("A"), 0xFFFFFFFFu);
  // Two rows have similar names: index 15 is written to the file as "CtrlStickUp" and index 19 as
  // "CStickUp". Setting just the first and later checking that the second is still 0 shows that
  // the file keeps them apart.
  TGameControl* cStickUp = saved.Controllers.GameCubes[0]->GetControl(15);  // the row "C-Stick Up"
  saved.Bindings.SetAssignment(cStickUp, 4);
  saved.Bindings.SetAssignment(saved.Controllers.ProControllers[3]->GetControl(24), 0x1003);
  saved.Regions.AddRegion(0x001E0000, "Jump", {10.25f, 20.0f, 10.25f + 50.0f, 20.0f + 50.0f}, false);
  saved.Regions.AddRegion(0x80000000u, "", {0, 0, 50, 50}, true);
  SaveSettings(saved.Model, folder.File("Settings.xml"));

  const std::string text = ReadFile(folder.File("Settings.xml"));
  // Codes are unsigned 32-bit values in the program but signed decimals in the file, so 0xFFFFFFFF
  // is written as -1 and 0x80000000 as -2147483648. Reading has to turn them back into the same
  // bits.
  EXPECT_NE(text.find("<Button name=\"A\" value=\"-1\" />"), std::string::npos);
  EXPECT_NE(text.find("<Button name=\"CtrlStickUp\" value=\"4\" />"), std::string::npos);
  // Region coordinates are doubled in the file. The left edge 10.25 becomes 20.5 and the right
  // edge 60.25 becomes 120.5, while top 20 and bottom 70 become 40 and 140. Loading halves them
  // again.
  EXPECT_NE(text.find("<Box name=\"Jump\" value=\"1966080\" enabled=\"false\">\n"
                      "        <Rect left=\"20.5\" top=\"40\" right=\"120.5\" bottom=\"140\" />"),
            std::string::npos)
      << text;
  // The region was added with an empty name and got its name from its number. It is the second one
  // added, so it is "Region 2" even though the first was named "Jump".
  EXPECT_NE(text.find("<Box name=\"Region 2\" value=\"-2147483648\" enabled=\"true\">"), std::string::npos);

  TProgram program;
  program.Regions.AddRegion(9, "", {1, 1, 2, 2}, true);  // replaced by the file's regions
  TSettingsLoadResult result = LoadSettings(program.Model, folder.File("Settings.xml"));
  EXPECT_TRUE(result.Applied);
  EXPECT_EQ(program.Codes(), saved.Codes());
  EXPECT_EQ(program.Code(program.Pad("A")), 0xFFFFFFFFu);
  EXPECT_EQ(program.Code(program.Controllers.GameCubes[0]->GetControl(15)), 4u);
  EXPECT_EQ(program.Code(program.Controllers.GameCubes[0]->GetControl(19)), 0u);  // "CStickUp", the other row
  EXPECT_EQ(program.RegionStates(), saved.RegionStates());
  ASSERT_EQ(program.Regions.size(), 2u);
  // The first region in the file is disabled, so the selection has to skip it and land on the
  // second.
  EXPECT_EQ(result.SelectedRegion, program.Regions[1]) << "the first enabled region";
  EXPECT_EQ(program.View.Captions[program.Pad("A")], AssignmentName(0xFFFFFFFFu));
}

TEST(SettingsStore, CaptionsRoundTripAndAreWrittenOnlyWhenSet) {
  TempFolder folder;
  TProgram saved;
  // The caption mixes characters that XML must escape with an arrow outside ASCII. The ampersand
  // and quotes are written as entities, while the three UTF-8 bytes of the arrow go out unchanged.
  saved.Regions.AddRegion(0x001E0000, "Jump", {0, 0, 50, 50}, true, "Leap & \"run\" \xE2\x86\x91");
  saved.Regions.AddRegion(0, "Fire", {0, 190, 100, 240}, false);
  SaveSettings(saved.Model, folder.File("Settings.xml"));

  const std::string text = ReadFile(folder.File("Settings.xml"));
  EXPECT_NE(text.find("<Box name=\"Jump\" value=\"1966080\" enabled=\"true\" caption=\"Leap &amp; &quot;run&quot; "
                      "\xE2\x86\x91\">"),
            std::string::npos)
      << text;
  // The closing bracket right after the enabled attribute proves that an empty caption adds no
  // attribute.
  EXPECT_NE(text.find("<Box name=\"Fire\" value=\"0\" enabled=\"false\">"), std::string::npos) << text;

  TProgram program;
  LoadSettings(program.Model, folder.File("Settings.xml"));
  ASSERT_EQ(program.Regions.size(), 2u);
  EXPECT_EQ(program.Regions[0]->Caption, "Leap & \"run\" \xE2\x86\x91");
  EXPECT_EQ(program.Regions[1]->Caption, "");
  EXPECT_EQ(program.RegionStates(), saved.RegionStates());
}

TEST(SettingsStore, ABadCaptionIsReportedWithItsFileAndLine) {
  const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"Windows\">\n<WiiUGamePad><Screen>\n"
                           "  <Box name=\"Fine\" value=\"0\" enabled=\"true\" caption=\"Jump\"/>\n"
                           "  <Box name=\"Two\" value=\"0\" enabled=\"true\"\n      caption=\"up&#10;down\"/>\n"
                           "</Screen></WiiUGamePad></Setting>\n";
  TProgram program;
  try {
    ApplySettingsDocument(program.Model, ParseSettingsText(text, "/home/u/Settings.xml"));
    ADD_FAILURE() << "no error";
  } catch (const TSettingsConversionError& e) {
    EXPECT_EQ(std::string(e.what()),
              "/home/u/Settings.xml: line 5: Settings file: the caption of Setting/WiiUGamePad/Screen/Box[name=\"Two\"] "
              "has a line break or another control character; a caption is one line of at most 40 characters.");
  }
  // The region before it was loaded, with its caption.
  ASSERT_EQ(program.Regions.size(), 1u);
  EXPECT_EQ(program.Regions[0]->Caption, "Jump");
}

TEST(SettingsStore, AFileFromBeforeCaptionsIsWrittenBackByteForByte) {
  // Saved by the program as it was before regions had captions.
  const std::string old = ReadFile(std::string(KESTROVA_SOURCE_DIR) + "/tests/settings/data/regions_without_captions.xml");
  // Makes sure the expected data was read before the comparison. The escaped ampersand in the name
  // also has to survive the round trip.
  ASSERT_NE(old.find("<Box name=\"Jump &amp; run\""), std::string::npos);
  TempFolder folder;
  WriteFile(folder.File("Old.xml"), old);
  TProgram program;
  ASSERT_TRUE(LoadSettings(program.Model, folder.File("Old.xml")).Applied);
  ASSERT_EQ(program.Regions.size(), 3u);
  for (const auto& region : program.Regions.Regions()) EXPECT_EQ(region->Caption, "") << region->Name;
  SaveSettings(program.Model, folder.File("Again.xml"));
  EXPECT_EQ(ReadFile(folder.File("Again.xml")), old);
}

// Written by hand: what every rule of reading does to one program right after start.
const char* const GoldenBody = R"(  <WiiUGamePad>
    <Button name="A" value="4"/>
    <Button name="home" value="99"/>
    <Button name="SYNC" value="7"/>
    <Button name="NoSuchControl" value="8"/>
    <Button name="X" value="1"/>
    <Button name="X" value="3"/>
    <Screen>
      <Box name="" value="x" enabled="TRUE"><Rect/></Box>
      <Box name="Fire" value="-1" enabled="1"><Rect left="" top=" " right="100" bottom="60.5"/></Box>
      <Box name="Off" value="33" enabled="false"><Rect left="10" top="20" right="30" bottom="40"/></Box>
      <Box enabled="0"/>
    </Screen>
  </WiiUGamePad>
  <WiiRemotes>
    <WiiRemote order="0"><Button name="A" value="11"/></WiiRemote>
    <WiiRemote order="5"><Button name="A" value="12"/></WiiRemote>
    <WiiRemote order="2">
      <Button name="1" value="13"/>
      <Extensions>
        <Extension type="ClassicControllerPro"><Button name="A" value="15"/></Extension>
        <Extension type="nunchuk"><Button name="Z" value="19"/></Extension>
        <Extension type="Nunchuk"><Button name="Z" value="14"/></Extension>
        <Extension type="ClassicController"><Button name="ZR" value="16"/></Extension>
      </Extensions>
    </WiiRemote>
  </WiiRemotes>
  <GCControllers>
    <GCController order="3"><Button name="Start" value="17"/><Button name="CStickUp" value="20"/></GCController>
    <GCController order="3"><Button name="Start" value="18"/></GCController>
  </GCControllers>
  <WiiUProControllers>
    <WiiUProController order="4"><Button name="HOME" value="-1"/></WiiUProController>
  </WiiUProControllers>
)";

// Elements that match nothing are skipped without an error: "home" in the wrong case, SYNC, an
// unknown name, remotes with order 0 or 5, and the extension types "ClassicControllerPro" and
// "nunchuk". Where two elements name the same control the later one wins, yet the two GCController
// elements with order 3 add up: Start ends as 18 from the second and CStickUp keeps 20 from the
// first.
TEST(SettingsStore, HandWrittenFileLoadsToTheExpectedCodes) {
  TProgram program;
  program.Regions.AddRegion(0, "", {0, 0, 50, 50}, true);  // Region 1, removed by the load
  // Stays untouched, so its codes give the expected value of each control the file does not
  // change. The two programs hold different control pointers, so the loop below pairs them by
  // index.
  TProgram reference;

  TSettingsLoadResult result = LoadText(program, File(GoldenBody));
  ASSERT_TRUE(result.Applied);

  const TControllerSet& c = program.Controllers;
  std::map<const TGameControl*, AssignmentCode> changed = {
      {program.Pad("A"), 4},
      {program.Pad("X"), 3},  // the later element wins
      {TProgram::Find(*c.Remotes[1], "1"), 13},
      {TProgram::Find(*c.Remotes[1]->Nunchuk, "Z"), 14},
      {TProgram::Find(*c.Remotes[1]->Classic, "ZR"), 16},
      {TProgram::Find(*c.GameCubes[2], "Start"), 18},
      {TProgram::Find(*c.GameCubes[2], "CStickUp"), 20},
      {TProgram::Find(*c.ProControllers[3], "HOME"), 0xFFFFFFFFu},
  };
  const std::vector<TGameControl*> mapped = MappedControls(c);
  const std::vector<AssignmentCode> startCodes = reference.Codes();
  for (size_t i = 0; i < mapped.size(); ++i) {
    auto it = changed.find(mapped[i]);
    const AssignmentCode expected = it != changed.end() ? it->second : startCodes[i];
    EXPECT_EQ(program.Code(mapped[i]), expected) << "control " << i << " " << mapped[i]->Name;
  }
  // The map drops repeated keys, so eight entries show that the lookups above gave eight different
  // pointers.
  EXPECT_EQ(changed.size(), 8u);

  // Region attributes are read more leniently than button attributes: the value "x" gives code 0,
  // and blank or missing coordinates give 0. Numbering carries on from the removed "Region 1" and
  // counts the named boxes, so the four boxes are numbers 2 to 5 and only the unnamed ones show
  // it. In "Fire", right 100 and bottom 60.5 are halved to 50 and 30.25.
  EXPECT_EQ(program.RegionStates(), (std::vector<TRegionState>{
                                        {"Region 2", 0, 0, 0, 0, true, 0},
                                        {"Fire", 0, 0, 50, 30.25f, true, 0xFFFFFFFFu},
                                        {"Off", 5, 10, 15, 20, false, 33},
                                        {"Region 5", 0, 0, 0, 0, false, 0},  // named regions count too
                                    }));
  EXPECT_EQ(result.SelectedRegion, program.Regions[0]);
  // Neither the load nor the removal of the old region restarts the numbering, so the next unnamed
  // region follows on from 5.
  EXPECT_EQ(program.Regions.AddRegion(0, "", {0, 0, 50, 50}, true).Name, "Region 6");
}

TEST(SettingsStore, RegionCoordinatesFarOutsideTheScreenAreClampedNotKeptAsInfinity) {
  TProgram program;
  TSettingsLoadResult result = LoadText(
      program, File("<WiiUGamePad><Screen><Box name=\"Huge\" value=\"0\" enabled=\"true\">"
                    "<Rect left=\"-1e308\" top=\"NaN\" right=\"1e308\" bottom=\"INF\" /></Box></Screen></WiiUGamePad>"));
  ASSERT_TRUE(result.Applied);
  // Half of 1e308 is still far beyond the range of a float and would turn into infinity. The limit
  // is 100000 in both directions and INF ends there too, while NaN becomes 0.
  EXPECT_EQ(program.RegionStates(), (std::vector<TRegionState>{{"Huge", -100000, 0, 100000, 100000, true, 0}}));
  TempFolder folder;
  SaveSettings(program.Model, folder.File("Settings.xml"));
  const std::string text = ReadFile(folder.File("Settings.xml"));
  EXPECT_EQ(text.find("INF"), std::string::npos) << text;
  EXPECT_EQ(text.find("NaN"), std::string::npos) << text;
}

TEST(SettingsStore, AFileNamingOneButtonChangesItAndRemovesAllRegions) {
  TProgram program;
  program.Regions.AddRegion(0, "", {0, 0, 50, 50}, true);
  program.Regions.AddRegion(0, "", {0, 0, 50, 50}, false);
  // The expected list is the state before the load with one entry replaced, 0x1001 being the 4097
  // in the file. It therefore also checks that controls the file does not name keep their codes,
  // whereas regions are removed even when the file has no Screen.
  std::vector<AssignmentCode> expected = program.Codes();
  const std::vector<TGameControl*> mapped = MappedControls(program.Controllers);
  for (size_t i = 0; i < mapped.size(); ++i)
    if (mapped[i] == program.Pad("A")) expected[i] = 0x1001;

  TSettingsLoadResult result =
      LoadText(program, File("<WiiUGamePad><Button name=\"A\" value=\"4097\"/></WiiUGamePad>"));
  EXPECT_TRUE(result.Applied);
  EXPECT_EQ(program.Codes(), expected);
  EXPECT_EQ(program.Regions.size(), 0u);
  EXPECT_EQ(result.SelectedRegion, nullptr);
  EXPECT_EQ(program.View.Captions[program.Pad("A")], "Button 1");
}

// Keyboard codes are Windows key-data words on every system, so the os attribute only tells files
// of known systems (applied as they are) from files of other programs' systems (refused whole).
TEST(SettingsStore, FilesForWindowsLinuxOrNoSystemApplyAndOthersChangeNothing) {
  // The system name is compared without regard to case or surrounding spaces, but as a whole: "
  // Linux " applies, while "Windows 10" and "Linuxx" are refused. A missing or empty attribute
  // applies too.
  const struct {
    const char* Os;  // the attribute as written
    bool Applied;
  } cases[] = {
      {"os=\"Windows\"", true}, {"os=\"Linux\"", true},      {"", true},
      {"os=\"\"", true},        {"os=\"linux\"", true},      {"os=\"WINDOWS\"", true},
      {"os=\" Linux \"", true}, {"os=\"Mac\"", false},       {"os=\"macOS\"", false},
      {"os=\"Windows 10\"", false}, {"os=\"Linuxx\"", false},
  };
  // The Up arrow key (scan code 0x48 with the E0 prefix) and a region for the Space bar.
  const std::string body =
      "  <WiiUGamePad><Button name=\"A\" value=\"21495808\"/><Screen><Box name=\"Jump\" value=\"3735552\" "
      "enabled=\"true\"><Rect left=\"0\" top=\"0\" right=\"100\" bottom=\"60\"/></Box></Screen></WiiUGamePad>\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Os);
    TProgram program;
    program.Regions.AddRegion(5, "Keep", {1, 2, 3, 4}, true);
    const auto codes = program.Codes();
    const auto regions = program.RegionStates();
    TSettingsLoadResult result = LoadText(program, File(body, c.Os));
    EXPECT_EQ(result.Applied, c.Applied);
    if (c.Applied) {
      // The codes are the ones the program sends on every system.
      EXPECT_EQ(program.Code(program.Pad("A")), codes::Key(0x48, true));
      // The scan code sits in bits 16 to 23 of the file's number, so 3735552 is 0x39 times 65536.
      // The 21495808 of the arrow key is 0x01480000, where the E0 prefix is the bit above the scan
      // code. The box of 100 by 60 is halved to 50 by 30.
      EXPECT_EQ(program.RegionStates(), (std::vector<TRegionState>{{"Jump", 0, 0, 50, 30, true, codes::Key(0x39)}}));
      EXPECT_EQ(result.Refusal, "");
    } else {
      EXPECT_EQ(program.Codes(), codes);
      EXPECT_EQ(program.RegionStates(), regions);
      // A refusal is returned in the result rather than thrown, and its text repeats the system
      // name as the result holds it.
      EXPECT_NE(result.Refusal.find("it is for \"" + result.Os + "\""), std::string::npos) << result.Refusal;
      EXPECT_NE(result.Refusal.find("Windows or Linux"), std::string::npos) << result.Refusal;
    }
  }
}

// One body that fails part-way, with the state expected afterwards. Message is matched as a part
// of the error text, so a case may leave out the file name and the end of the sentence. PadCodes
// lists just the controls worth checking.
struct TFailingCase {
  const char* Label;
  std::string Body;
  const char* Message;
  std::vector<std::pair<const char*, AssignmentCode>> PadCodes;  // GamePad codes after the failure
  std::vector<std::string> RegionNames;                          // regions after the failure
};

TEST(SettingsStore, ConversionErrorsStopThereAndKeepWhatWasApplied) {
  // The expected state shows the order of reading. In "button value", A is set, B keeps its start
  // code, and X is not reached. In "order", the region "Old" survives a bad remote, so regions are
  // replaced only after the remotes are read. In "enabled", "Old" is gone and "First" was added
  // before "Second" failed. In "rect", the failing box itself is not added, which leaves no
  // region.
  const TFailingCase cases[] = {
      {"button value",
       "<WiiUGamePad><Button name=\"A\" value=\"4\"/><Button name=\"B\" value=\"abc\"/>"
       "<Button name=\"X\" value=\"5\"/><Screen><Box name=\"New\" enabled=\"true\"/></Screen></WiiUGamePad>",
       "'abc' is not an integer (attribute \"value\" of Setting/WiiUGamePad/Button[name=\"B\"])",
       {{"A", 4}, {"B", 0x00300000}, {"X", 0x002D0000}},
       {"Old"}},
      {"missing button value", "<WiiUGamePad><Button name=\"A\"/><Button name=\"X\" value=\"5\"/></WiiUGamePad>",
       "attribute \"value\" of Setting/WiiUGamePad/Button[name=\"A\"] is missing",
       {{"A", 0x001E0000}, {"X", 0x002D0000}},
       {"Old"}},
      {"order", "<WiiUGamePad><Button name=\"A\" value=\"4\"/></WiiUGamePad>"
                "<WiiRemotes><WiiRemote order=\"one\"/></WiiRemotes>",
       "'one' is not an integer (attribute \"order\"", {{"A", 4}}, {"Old"}},
      {"enabled", "<WiiUGamePad><Screen><Box name=\"First\" enabled=\"1\"/><Box name=\"Second\" enabled=\"yes\"/>"
                  "<Box name=\"Third\" enabled=\"1\"/></Screen></WiiUGamePad>",
       "'yes' is not a boolean", {{"A", 0x001E0000}}, {"First"}},
      {"rect", "<WiiUGamePad><Screen><Box name=\"First\" enabled=\"1\"><Rect left=\"1,5\"/></Box></Screen></WiiUGamePad>",
       "'1,5' is not a number (attribute \"left\" of Setting/WiiUGamePad/Screen/Box[name=\"First\"]/Rect)",
       {{"A", 0x001E0000}}, {}},
      {"caption too long",
       "<WiiUGamePad><Screen><Box name=\"First\" enabled=\"1\" caption=\"Jump\"/><Box name=\"Second\" enabled=\"1\" "
       "caption=\"" + std::string(41, 'x') + "\"/></Screen></WiiUGamePad>",
       "the caption of Setting/WiiUGamePad/Screen/Box[name=\"Second\"] is longer than 40 characters; a caption is one "
       "line of at most 40 characters.",
       {{"A", 0x001E0000}}, {"First"}},
      {"caption of two lines",
       "<WiiUGamePad><Screen><Box name=\"Two\" enabled=\"1\" caption=\"up&#10;down\"/></Screen></WiiUGamePad>",
       "the caption of Setting/WiiUGamePad/Screen/Box[name=\"Two\"] has a line break or another control character",
       {{"A", 0x001E0000}}, {}},
      {"caption not UTF-8",
       "<WiiUGamePad><Screen><Box name=\"Odd\" enabled=\"1\" caption=\"caf\xE9\"/></Screen></WiiUGamePad>",
       "the caption of Setting/WiiUGamePad/Screen/Box[name=\"Odd\"] is not UTF-8 text", {{"A", 0x001E0000}}, {}},
  };
  for (const TFailingCase& c : cases) {
    // A fresh program for each case keeps the codes and regions left by one failure out of the
    // next.
    TProgram program;
    program.Regions.AddRegion(0, "Old", {0, 0, 50, 50}, true);
    try {
      LoadText(program, File(c.Body));
      ADD_FAILURE() << c.Label << ": no error";
    } catch (const TSettingsConversionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Label << ": " << e.what();
    }
    for (const auto& [name, code] : c.PadCodes) EXPECT_EQ(program.Code(program.Pad(name)), code) << c.Label << " " << name;
    std::vector<std::string> names;
    for (const auto& r : program.Regions.Regions()) names.push_back(r->Name);
    EXPECT_EQ(names, c.RegionNames) << c.Label;
  }
}

// Settings that differ from the defaults, so a value lost on the way shows up. The numbers fit the
// decimal places kept on loading, one for the pointer and two for the rest, and can therefore be
// compared exactly after a round trip.
TMotionSettings SomeMotion() {
  TMotionSettings m;
  m.GyroTarget = TGyroTarget::DualShockRightStick;
  m.Activation = TGyroActivation::Toggle;
  m.ActivationControl = "RStickClick";
  m.Turn = TGyroTurn::Roll;
  m.InvertX = true;
  m.PointerSensitivity = 7.5f;
  m.StickPercent = 2.35f;
  m.DeadBand = 0.75f;
  m.Trackpad = true;
  m.TrackpadSensitivity = 1.25f;
  return m;
}

TEST(SettingsStore, GyroAndTrackpadRoundTripAfterTheRegions) {
  TempFolder folder;
  TProgram saved;
  saved.Regions.AddRegion(4, "R", {1, 2, 3, 4}, true);
  saved.Motion.Configure(SomeMotion());
  SaveSettings(saved.Model, folder.File("Settings.xml"));

  TSettingsDocument document = LoadSettingsDocument(folder.File("Settings.xml"));
  pugi::xml_node pad = document.Setting().WiiUGamePad().XmlNode();
  // Motion is the last child and follows Screen directly, which fixes the order in which the
  // GamePad's parts are written.
  EXPECT_STREQ(pad.last_child().previous_sibling().name(), "Screen");
  pugi::xml_node gyro = pad.child("Motion").child("Gyro");
  EXPECT_STREQ(gyro.attribute("target").value(), "ds4-right-stick");
  EXPECT_STREQ(gyro.attribute("activation").value(), "toggle");
  EXPECT_STREQ(gyro.attribute("control").value(), "RStickClick");
  EXPECT_STREQ(gyro.attribute("pointerSensitivity").value(), "7.5");
  // The float nearest to 2.35 is not exactly 2.35, so this also checks that the short decimal form
  // is written and not a long row of digits.
  EXPECT_STREQ(gyro.attribute("stickPercent").value(), "2.35");
  EXPECT_FALSE(gyro.attribute("stickSensitivity")) << "the older fraction is only read";
  EXPECT_STREQ(gyro.attribute("deadBand").value(), "0.75");
  EXPECT_STREQ(pad.child("Motion").child("Trackpad").attribute("enabled").value(), "true");
  EXPECT_STREQ(pad.child("Motion").child("Trackpad").attribute("sensitivity").value(), "1.25");

  TProgram loaded;
  LoadSettings(loaded.Model, folder.File("Settings.xml"));
  EXPECT_EQ(loaded.Motion.Settings(), SomeMotion());
  EXPECT_EQ(loaded.RegionStates(), saved.RegionStates());
}

TEST(SettingsStore, AFileWithoutMotionTurnsAimingAndTrackpadOffAndMissingAttributesAreDefaults) {
  TProgram program;
  program.Motion.Configure(SomeMotion());
  // The golden body has no Motion element, and loading it must give the default settings rather
  // than keep those configured above.
  LoadText(program, File(GoldenBody));
  EXPECT_EQ(program.Motion.Settings(), TMotionSettings{});

  // Configured again so that old values would be noticed if the load merely overwrote the
  // attributes present. Those missing from Gyro and Trackpad have to fall back to the defaults.
  program.Motion.Configure(SomeMotion());
  LoadText(program, File("<WiiUGamePad><Motion><Gyro target=\"pointer\"/><Trackpad enabled=\"TRUE\"/></Motion>"
                         "</WiiUGamePad>"));
  TMotionSettings expected;
  expected.GyroTarget = TGyroTarget::Pointer;
  expected.Trackpad = true;
  EXPECT_EQ(program.Motion.Settings(), expected);
}

// stickPercent is what the window shows; files written before it hold the fraction of full
// deflection as stickSensitivity. Every number is kept to the window's decimal places.
TEST(SettingsStore, MotionNumbersReadInTheWindowsUnitsFromOlderFilesToo) {
  // Missing numbers default to 20, 1.5 and 2 for the pointer, dead band and trackpad, while an
  // explicit 0 is kept as 0. An older fraction is multiplied by 100, so 0.025 becomes 2.5 percent.
  // Halves round up: 20.25 gives 20.3 at one decimal place and 0.125 gives 0.13 at two. The last
  // row shows that the upper limits themselves are allowed.
  const struct {
    const char* Gyro;      // attributes of Gyro
    const char* Trackpad;  // attributes of Trackpad
    float PointerSensitivity, StickPercent, DeadBand, TrackpadSensitivity;
  } cases[] = {
      {"stickPercent=\"2.5\"", "", 20, 2.5f, 1.5f, 2},
      {"stickSensitivity=\"0.025\"", "", 20, 2.5f, 1.5f, 2},  // an older file
      {"stickSensitivity=\"1\"", "", 20, 100, 1.5f, 2},
      {"stickPercent=\"3\" stickSensitivity=\"0.5\"", "", 20, 3, 1.5f, 2},  // the newer one wins
      {"stickPercent=\"0\" pointerSensitivity=\"0\"", "sensitivity=\"0\"", 0, 0, 1.5f, 0},
      {"pointerSensitivity=\"20.25\" stickPercent=\"1.234\" deadBand=\"0.125\"", "sensitivity=\"1.006\"", 20.3f,
       1.23f, 0.13f, 1.01f},
      {"pointerSensitivity=\"1000\" stickPercent=\"100\"", "sensitivity=\"100\"", 1000, 100, 1.5f, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Gyro);
    TProgram program;
    LoadText(program, File(std::string("<WiiUGamePad><Motion><Gyro target=\"xbox-right-stick\" ") + c.Gyro +
                           "/><Trackpad " + c.Trackpad + "/></Motion></WiiUGamePad>"));
    const TMotionSettings& m = program.Motion.Settings();
    EXPECT_FLOAT_EQ(m.PointerSensitivity, c.PointerSensitivity);
    EXPECT_FLOAT_EQ(m.StickPercent, c.StickPercent);
    EXPECT_FLOAT_EQ(m.DeadBand, c.DeadBand);
    EXPECT_FLOAT_EQ(m.TrackpadSensitivity, c.TrackpadSensitivity);
  }
}

TEST(SettingsStore, ABadMotionValueIsReportedAndLeavesTheMotionAsItWas) {
  // An attribute that is present but empty is an error, unlike a missing one. The space after
  // "from 0 to 1" matters: without it the text would also match a range ending in 100 or 1000.
  const std::pair<const char*, const char*> cases[] = {
      {"<Gyro target=\"mouse\"/>", "'mouse' is not one of off, pointer, xbox-right-stick"},
      {"<Gyro activation=\"\"/>", "is not one of always, hold, toggle"},
      {"<Gyro pointerSensitivity=\"-1\"/>", "'-1' is not a number from 0 to 1000"},
      {"<Gyro deadBand=\"NaN\"/>", "'NaN' is not a number from 0 to 100"},
      {"<Gyro stickSensitivity=\"INF\"/>", "'INF' is not a number from 0 to 1 "},
      {"<Gyro stickPercent=\"100.5\"/>", "'100.5' is not a number from 0 to 100"},
      {"<Trackpad enabled=\"maybe\"/>", "'maybe' is not a boolean"},
      {"<Trackpad sensitivity=\"1e9\"/>", "of Setting/WiiUGamePad/Motion/Trackpad)"},
  };
  for (const auto& [element, message] : cases) {
    TProgram program;
    program.Motion.Configure(SomeMotion());
    program.Regions.AddRegion(0, "Old", {0, 0, 50, 50}, true);
    try {
      LoadText(program, File(std::string("<WiiUGamePad><Motion>") + element + "</Motion></WiiUGamePad>"));
      ADD_FAILURE() << element << ": no error";
    } catch (const TSettingsConversionError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << element << ": " << e.what();
    }
    // Unlike button codes, which are kept up to the point of failure, motion settings are taken
    // over as a whole or not at all. The surviving region shows that motion is checked before the
    // regions are replaced.
    EXPECT_EQ(program.Motion.Settings(), SomeMotion()) << element;
    EXPECT_EQ(program.Regions.size(), 1u) << element;
  }
}

TEST(SettingsStore, FilesThatAreNotSettingsChangeNothing) {
  std::string huge = File("<WiiUGamePad>\n");
  while (huge.size() < 5 * 1024 * 1024) huge += "<Button name=\"A\" value=\"4\"/>\n";
  huge += "</WiiUGamePad></Setting>";
  // Puts a valid button in front of 100000 nested elements. The file has to be refused before that
  // button is applied, and without the depth exhausting the stack.
  std::string deep = "<Setting os=\"Windows\"><WiiUGamePad><Button name=\"A\" value=\"4\"/>";
  for (int i = 0; i < 100000; ++i) deep += "<x>";
  for (int i = 0; i < 100000; ++i) deep += "</x>";
  deep += "</WiiUGamePad></Setting>";
  // The malformed text lacks the closing tag of the GamePad, and the wrong root differs from the
  // right one by a single letter. The binary text gives its length because it starts with a zero
  // byte, at which a plain C string would end.
  const std::pair<const char*, std::string> cases[] = {
      {"malformed", File("<WiiUGamePad><Button name=\"A\" value=\"4\"/>")},
      {"wrong root", "<Settings os=\"Windows\"><WiiUGamePad><Button name=\"A\" value=\"4\"/></WiiUGamePad></Settings>"},
      {"huge", huge},
      {"deep", deep},
      {"binary", std::string("\x00\x01\x02\xff", 4)},
  };
  for (const auto& [label, text] : cases) {
    TProgram program;
    program.Regions.AddRegion(0, "Old", {0, 0, 50, 50}, true);
    const auto codes = program.Codes();
    const auto regions = program.RegionStates();
    // These files fail before anything is applied, in contrast to conversion errors, so the
    // complete state is compared with the snapshot and not just a few controls.
    EXPECT_THROW(LoadText(program, text), TSettingsError) << label;
    EXPECT_EQ(program.Codes(), codes) << label;
    EXPECT_EQ(program.RegionStates(), regions) << label;
  }
}

// Lowers the largest file this process may write, so a save fails half-way even for root.
class TFileSizeLimit {
 public:
  // The limit holds for the whole process and for every file it writes, so keep the lifetime of
  // this object down to the one save under test.
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &Old);
    // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit fails
    // with an error that the save can report. This has to happen before the limit is lowered.
    OldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = Old;
    // Only the soft limit is lowered. The hard limit keeps its old value, because a process
    // without privileges could not raise it again afterwards.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the limit before the signal handler, the reverse of the constructor, so the default
  // action is not back in force while the low limit still applies.
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &Old);
    signal(SIGXFSZ, OldHandler);
  }

 private:
  rlimit Old{};
  void (*OldHandler)(int) = nullptr;
};

TEST(SettingsStore, ASaveThatFailsHalfWayLeavesTheOldFileAndTheMapping) {
  TempFolder folder;
  TProgram program;
  const std::string path = folder.File("Settings.xml");
  SaveSettings(program.Model, path);
  const std::string old = ReadFile(path);
  // The new save is about as long as the old one, so a length above 4096 makes certain that the
  // limit of 1024 bytes stops it part-way.
  ASSERT_GT(old.size(), 4096u);
  // Makes the new content differ from the old, so a file that had been replaced in spite of the
  // error would be noticed.
  program.Bindings.SetAssignment(program.Pad("A"), 4);
  const auto codes = program.Codes();
  {
    // The inner block ends the limit before the file is read back and before the second save,
    // which has to succeed.
    TFileSizeLimit limit(1024);
    try {
      SaveSettings(program.Model, path);
      ADD_FAILURE() << "saved past the size limit";
    } catch (const TSettingsError& e) {
      // Compares the message up to the colon after the path. The reason that follows is left out
      // of the comparison.
      EXPECT_NE(std::string(e.what()).find("Cannot save the settings file \"" + path + "\": "), std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(ReadFile(path), old);
  EXPECT_EQ(program.Codes(), codes);
  int files = 0;
  // Counts everything in the folder. Exactly one entry means that the old file is still there and
  // the failed save left nothing beside it.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1) << "temporary file left behind";
  // And with room again the new mapping is written.
  SaveSettings(program.Model, path);
  EXPECT_NE(ReadFile(path).find("<Button name=\"A\" value=\"4\" />"), std::string::npos);
}

// --- Layers and turbo

// Every mapped control's codes in all layers and their rates, in mapped order.
std::vector<std::string> LayersAndTurbo(const TProgram& program) {
  // A control with code 1966080 at turbo 10 and code 8193 at turbo 30 in layer 2 becomes
  // "1966080/10 2:8193/30". A layer without a code of its own is left out, so a space in the text
  // means that there is a layer code. Regions follow the mapped controls, in their own order.
  std::vector<std::string> all;
  auto describe = [&](const TGameControl* control) {
    const TControlBinding& b = *program.Bindings.Find(control);
    std::string text = std::to_string(b.Code) + "/" + std::to_string(b.Turbo);
    for (int n = 1; n <= 4; ++n)
      if (b.HasLayerCode(n)) text += " " + std::to_string(n) + ":" + std::to_string(b.CodeIn(n)) + "/" + std::to_string(b.TurboIn(n));
    all.push_back(text);
  };
  for (TGameControl* control : MappedControls(program.Controllers)) describe(control);
  for (const auto& region : program.Regions.Regions()) describe(region->Control);
  return all;
}

TEST(SettingsStore, LayerCodesAndTurboRoundTrip) {
  TProgram saved;
  TControlBindings& b = saved.Bindings;
  TGameControl* a = saved.Pad("A");
  b.SetTurbo(a, 0, 10);
  b.SetLayerCode(a, 2, 0x2001);
  b.SetTurbo(a, 2, 30);
  // A layer set to nothing is not the same as a layer that is not set: the first is written with
  // value 0 and silences the control, the second falls back to the control's base code.
  b.SetLayerCode(a, 1, codes::None);  // silenced in layer 1
  b.SetAssignment(saved.Pad("ZL"), codes::LayerHold(1));
  b.SetLayerCode(saved.Pad("ZL"), 4, codes::NextProfile);
  TGameControl* remoteB = saved.Controllers.Remotes[2]->GetControl(7);  // "B"
  b.SetLayerCode(remoteB, 3, 0xFFFFFFFFu);
  TGameControl* cube = saved.Controllers.GameCubes[1]->GetControl(11);  // "Start"
  b.SetAssignment(cube, 0x1001);
  b.SetTurbo(cube, 0, 1);
  // A region has a control of its own, so turbo and layer codes are set through the bindings just
  // as for a button.
  TScreenRegion& region = saved.Regions.AddRegion(0x02010000, "Fire", {0, 0, 50, 50}, true, "Shoot");
  b.SetTurbo(region.Control, 0, 20);
  b.SetLayerCode(region.Control, 3, codes::Profile(16));
  // Works on the text in memory. Saving to and loading from disk is covered by other tests.
  const std::string text = BuildSettingsDocument(saved.Model).ToText();

  EXPECT_NE(text.find("    <Button name=\"A\" value=\"1966080\" turbo=\"10\">\n"
                      "      <Layer n=\"1\" value=\"0\" />\n"
                      "      <Layer n=\"2\" value=\"8193\" turbo=\"30\" />\n"
                      "    </Button>\n"),
            std::string::npos)
      << text;
  // 268500993 is the number of codes::LayerHold(1) and 268632065 that of codes::NextProfile. Such
  // codes are written as plain decimals like key codes, and an element with layers is no longer
  // closed in its own tag.
  EXPECT_NE(text.find("    <Button name=\"ZL\" value=\"268500993\">\n"
                      "      <Layer n=\"4\" value=\"268632065\" />\n"
                      "    </Button>\n"),
            std::string::npos);
  // The button's own code is 0, but the layer code must still be written, here as the signed form
  // of 0xFFFFFFFF.
  EXPECT_NE(text.find("<Button name=\"B\" value=\"0\">\n        <Layer n=\"3\" value=\"-1\" />\n"),
            std::string::npos);
  EXPECT_NE(text.find("<Button name=\"Start\" value=\"4097\" turbo=\"1\" />"), std::string::npos);
  // Fixes the order within a box: turbo comes after the caption among the attributes, and the Rect
  // comes before the layers among the children.
  EXPECT_NE(text.find("      <Box name=\"Fire\" value=\"33619968\" enabled=\"true\" caption=\"Shoot\" turbo=\"20\">\n"
                      "        <Rect left=\"0\" top=\"0\" right=\"100\" bottom=\"100\" />\n"
                      "        <Layer n=\"3\" value=\"268697616\" />\n"
                      "      </Box>\n"),
            std::string::npos);
  EXPECT_NE(text.find("<Button name=\"B\" value=\"3145728\" />"), std::string::npos) << "others as ever";

  TProgram loaded;
  ApplySettingsDocument(loaded.Model, ParseSettingsText(text, "layers.xml"));
  EXPECT_EQ(LayersAndTurbo(loaded), LayersAndTurbo(saved));
  EXPECT_EQ(loaded.Bindings.Find(loaded.Pad("A"))->CodeIn(1), codes::None);
  EXPECT_EQ(loaded.Bindings.Find(loaded.Pad("A"))->CodeIn(3), 0x001E0000u) << "falls through";
  // Writing the loaded state again must give the same text, which also catches differences that
  // the flattened comparison does not cover, such as the caption.
  EXPECT_EQ(BuildSettingsDocument(loaded.Model).ToText(), text);
  saved.Regions.RemoveAll();
}

std::string BeforeLayersFile() { return ReadFile(std::string(KESTROVA_SOURCE_DIR) + "/tests/settings/data/before-layers.xml"); }

TEST(SettingsStore, AFileOfTheVersionBeforeLayersLoadsAndIsWrittenByteForByte) {
  const std::string old = BeforeLayersFile();
  // Guards against a missing or shortened data file, and the code checked below shows that the
  // file's values really arrived.
  ASSERT_GT(old.size(), 10000u);
  TProgram program;
  TSettingsLoadResult result = ApplySettingsDocument(program.Model, ParseSettingsText(old, "before-layers.xml"));
  ASSERT_TRUE(result.Applied);
  EXPECT_EQ(program.Code(program.Pad("A")), 0x1003u);
  EXPECT_EQ(program.Regions.size(), 2u);
  // No space in the text means no layer codes, so reading a file without Layer elements must not
  // create any. The loop after it checks every binding for a turbo rate.
  for (const std::string& binding : LayersAndTurbo(program)) EXPECT_EQ(binding.find(' '), std::string::npos) << binding;
  for (const auto& [control, binding] : program.Bindings) EXPECT_EQ(binding.Turbo, 0);
  EXPECT_EQ(BuildSettingsDocument(program.Model).ToText(), old);
}

TEST(SettingsStore, AButtonWithoutLayersOrTurboTakesThemAway) {
  TProgram program;
  TGameControl* a = program.Pad("A");
  TGameControl* b = program.Pad("B");
  program.Bindings.SetLayerCode(a, 1, 5);
  program.Bindings.SetTurbo(a, 0, 10);
  program.Bindings.SetLayerCode(b, 2, 6);
  // The element for A describes the control completely, so its missing layers and turbo are
  // removed and not merely left as they were. B has no element at all and is therefore not
  // touched.
  LoadText(program, File("<WiiUGamePad><Button name=\"A\" value=\"30\"/></WiiUGamePad>"));
  EXPECT_EQ(program.Bindings.Find(a)->LayerMask, 0);
  EXPECT_EQ(program.Bindings.Find(a)->Turbo, 0);
  EXPECT_EQ(program.Bindings.Find(b)->CodeIn(2), 6u) << "a control the file does not name keeps its layers";
}

TEST(SettingsStore, BadLayerAndTurboValuesAreRefusedWithTheirLine) {
  struct TCase {
    const char* Label;
    const char* Element;  // the third line of the file
    const char* Message;
  };
  // Turbo accepts 1 to 30 and layers 1 to 4, and turbo is refused for codes that cannot repeat, in
  // layers and regions too. Two cases use numbers just outside the known codes: 268500997 is 4
  // above that of codes::LayerHold(1), and 268697617 is 1 above that of codes::Profile(16).
  const TCase cases[] = {
      {"turbo too fast", R"(<Button name="A" value="30" turbo="31"/>)",
       "'31' is not an integer from 1 to 30 (attribute \"turbo\" of Setting/WiiUGamePad/Button[name=\"A\"])."},
      {"turbo 0", R"(<Button name="A" value="30" turbo="0"/>)", "'0' is not an integer from 1 to 30"},
      {"turbo no number", R"(<Button name="A" value="30" turbo="fast"/>)", "'fast' is not an integer from 1 to 30"},
      {"turbo of mouse motion", R"(<Button name="A" value="1" turbo="10"/>)",
       "turbo 10 cannot repeat 'Mouse X+' (1): only keys, mouse buttons and joystick and pad buttons repeat "
       "(attribute \"turbo\" of Setting/WiiUGamePad/Button[name=\"A\"])."},
      {"turbo of nothing", R"(<Button name="A" value="0" turbo="10"/>)", "turbo 10 cannot repeat nothing (0)"},
      {"turbo of a layer code", R"(<Button name="A" value="268500993" turbo="5"/>)",
       "turbo 5 cannot repeat 'Layer 1 (hold)' (268500993)"},
      {"layer 5", R"(<Button name="A" value="30"><Layer n="5" value="1"/></Button>)",
       "'5' is not an integer from 1 to 4 (attribute \"n\" of Setting/WiiUGamePad/Button[name=\"A\"]/Layer[n=\"5\"])."},
      {"layer without a number", R"(<Button name="A" value="30"><Layer value="1"/></Button>)",
       "attribute \"n\" of Setting/WiiUGamePad/Button[name=\"A\"]/Layer is missing; it must be an integer from 1 to 4."},
      {"layer without a value", R"(<Button name="A" value="30"><Layer n="2"/></Button>)",
       "attribute \"value\" of Setting/WiiUGamePad/Button[name=\"A\"]/Layer[n=\"2\"] is missing; it must be an integer."},
      {"layer value no number", R"(<Button name="A" value="30"><Layer n="2" value="A"/></Button>)",
       "'A' is not an integer (attribute \"value\""},
      {"layer turbo of the wheel", R"(<Button name="A" value="30"><Layer n="2" value="34013184" turbo="5"/></Button>)",
       "turbo 5 cannot repeat 'Scroll Down' (34013184)"},
      {"unknown layer code", R"(<Button name="A" value="268500997"/>)",
       "'268500997' is no layer or profile code (attribute \"value\" of Setting/WiiUGamePad/Button[name=\"A\"])."},
      {"unknown profile code in a layer", R"(<Button name="A" value="30"><Layer n="1" value="268697617"/></Button>)",
       "'268697617' is no layer or profile code (attribute \"value\" of Setting/WiiUGamePad/Button[name=\"A\"]/Layer[n=\"1\"])."},
      {"a region's turbo", R"(<Screen><Box name="R" value="1" enabled="true" turbo="10"/></Screen>)",
       "turbo 10 cannot repeat 'Mouse X+' (1): only keys, mouse buttons and joystick and pad buttons repeat "
       "(attribute \"turbo\" of Setting/WiiUGamePad/Screen/Box[name=\"R\"])."},
      {"a region's layer", R"(<Screen><Box name="R" value="30" enabled="true"><Layer n="0" value="1"/></Box></Screen>)",
       "'0' is not an integer from 1 to 4"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"Windows\">\n<WiiUGamePad>\n" +
                             std::string(c.Element) + "\n</WiiUGamePad>\n</Setting>\n";
    TProgram program;
    // Parsed outside the try block because the handler needs the document to find the line of the
    // error. It also means that a parse error is not mistaken for the conversion error expected
    // here.
    const TSettingsDocument document = ParseSettingsText(text, "hand-made.xml");
    try {
      ApplySettingsDocument(program.Model, document);
      ADD_FAILURE() << "no error";
    } catch (const TSettingsConversionError& e) {
      const std::string located = document.Located(e);
      // Searching backwards from position 0 can only match at the very start, so this checks that
      // the text begins with the file name and line.
      EXPECT_EQ(located.rfind("hand-made.xml: line 4: Settings file: ", 0), 0u) << located;
      EXPECT_NE(located.find(c.Message), std::string::npos) << located;
    }
    // In the layer cases the button's own value 30 is valid, yet A keeps 0x001E0000. The whole
    // element, with its turbo and layers, is therefore checked before its code is set.
    EXPECT_EQ(program.Code(program.Pad("A")), 0x001E0000u) << "a refused element changes nothing";
    EXPECT_EQ(program.Bindings.Find(program.Pad("A"))->LayerMask, 0);
    program.Regions.RemoveAll();
  }
}

}  // namespace
}  // namespace kestrova
