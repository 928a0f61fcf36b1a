/*
 * Covers the list of programs that select a profile: how it is written to and read from a settings
 * document, which entries are refused, and when an entry matches the window in front. The list is
 * an optional part of TSettingsModel, given by pointer; a model without it neither reads, checks
 * nor writes the Programs element. Text travels from BuildSettingsDocument through
 * ParseSettingsText to ApplySettingsDocument, and errors surface in the last step as
 * TSettingsConversionError with the file and line. ProfileProgramProblem and ProfileProgramMatches
 * work on single entries without a document.
 */
#include "settings/profile_programs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../mapping/caption_view.h"
#include "mapping/startup_bindings.h"
#include "settings/settings_store.h"

namespace kestrova {
namespace {

// One set of controls seen through two models. Model and Plain are built on the same members, so a
// test can apply a text through one and look at the result through the other. Both come last
// because they take the members above.
struct TProgram {
  TProgram() { BindStartUpControls(Bindings, Controllers); }
  TControllerSet Controllers;
  TCaptionView View;
  TControlBindings Bindings{&View};
  TScreenRegions Regions{Bindings};
  TGamePadMotion Motion;
  std::vector<TProfileProgram> Programs;
  TSettingsModel Model{Controllers, Bindings, Regions, &Motion, &Programs};
  // The model as a plain settings file sees it (the window's Save and Load).
  TSettingsModel Plain{Controllers, Bindings, Regions, &Motion};
  // Gives null for a name the pad does not have. The control stays owned by Controllers.
  TGameControl* Pad(const char* name) const {
    for (const auto& control : Controllers.GamePad->Controls)
      if (control->Name == name) return control.get();
    return nullptr;
  }
};

// The text between the last controller element and the end of the root.
std::string Tail(const std::string& text) {
  // The line end is part of the search, so the returned text starts on a fresh line. If the
  // element is missing, a fixed phrase comes back and shows up in the failed comparison instead of
  // an exception from substr.
  const std::string last = "</WiiUProControllers>\n";
  const size_t at = text.find(last);
  return at == std::string::npos ? "(no WiiUProControllers)" : text.substr(at + last.size());
}

TEST(ProfilePrograms, AreWrittenAfterTheControllersAndReadBack) {
  TProgram written;
  // One entry for each shape: file name alone, class alone, both, and a name with an ampersand,
  // which has to be escaped in the attribute and come back unescaped.
  written.Programs = {{"game.exe", ""}, {"", "supertuxkart"}, {"Dolphin.exe", "Qt5QWindowIcon"}, {"x&y.exe", ""}};
  const std::string text = BuildSettingsDocument(written.Model).ToText();
  // An empty field is left out rather than written as an empty attribute. The reader refuses
  // exe="" and class="", so writing them would make a file that cannot be loaded again.
  EXPECT_EQ(Tail(text),
            "  <Programs>\n"
            "    <Program exe=\"game.exe\" />\n"
            "    <Program class=\"supertuxkart\" />\n"
            "    <Program exe=\"Dolphin.exe\" class=\"Qt5QWindowIcon\" />\n"
            "    <Program exe=\"x&amp;y.exe\" />\n"
            "  </Programs>\n"
            "</Setting>\n");

  TProgram read;
  // An entry that is not in the text: reading must replace the list, not add to it.
  read.Programs = {{"left over.exe", ""}};
  ApplySettingsDocument(read.Model, ParseSettingsText(text, "profile.xml"));
  EXPECT_EQ(read.Programs, written.Programs);
  // Building once more from what was read gives the same text, so loading and saving in turn does
  // not make the file drift.
  EXPECT_EQ(BuildSettingsDocument(read.Model).ToText(), text);
}

TEST(ProfilePrograms, FilesWithoutThemStayByteForByteAsBefore) {
  TProgram before;
  before.Bindings.SetAssignment(before.Pad("A"), 0x00200000);
  // A region, a changed button and a motion setting make the text richer than the start-up one, so
  // the comparison covers those parts too.
  before.Regions.AddRegion(7, "Jump", {10.25f, 20, 60.25f, 70}, true);
  TMotionSettings motion;
  motion.GyroTarget = TGyroTarget::Pointer;
  before.Motion.Configure(motion);
  const std::string old = BuildSettingsDocument(before.Plain).ToText();  // what this version wrote before
  EXPECT_EQ(old.find("Programs"), std::string::npos);
  // Nothing stands between the last controller and the end of the root, which is where Programs
  // would go.
  EXPECT_EQ(Tail(old), "</Setting>\n");

  TProgram profile;
  // A stale entry shows that a missing Programs element empties the list. Otherwise the programs
  // of one profile would stay behind when the next one is loaded.
  profile.Programs = {{"stale.exe", ""}};
  ApplySettingsDocument(profile.Model, ParseSettingsText(old, "old.xml"));
  EXPECT_TRUE(profile.Programs.empty()) << "a file without Programs names none";
  // An empty list must write no element at all, not an empty one, or old files would change on
  // their first save.
  EXPECT_EQ(BuildSettingsDocument(profile.Model).ToText(), old);

  // A hand-written file of the first version, with CRLF line ends and a byte-order mark, reads
  // the same with or without programs and writes back as this version wrote it.
  const std::string first =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Setting os=\"Windows\">\r\n"
      "  <WiiUGamePad>\r\n    <Button name=\"B\" value=\"4\" />\r\n  </WiiUGamePad>\r\n</Setting>\r\n";
  TProgram plain, withPrograms;
  ApplySettingsDocument(plain.Plain, ParseSettingsText(first, "first.xml"));
  ApplySettingsDocument(withPrograms.Model, ParseSettingsText(first, "first.xml"));
  // The same input through both models gives the same output, so having a program list makes no
  // difference to a file that has none.
  EXPECT_EQ(BuildSettingsDocument(withPrograms.Model).ToText(), BuildSettingsDocument(plain.Plain).ToText());
}

TEST(ProfilePrograms, APlainSettingsLoadLeavesThemAlone) {
  // The window's Load takes no programs, so it neither reads nor checks them.
  TProgram program;
  // The path holds a folder, which a model with programs refuses. Applying this text without an
  // exception therefore proves that Plain does not look at the element.
  const std::string text =
      "<Setting os=\"Windows\"><WiiUGamePad><Button name=\"A\" value=\"4\"/></WiiUGamePad>"
      "<Programs><Program exe=\"C:\\Games\\bad.exe\"/></Programs></Setting>";
  EXPECT_NO_THROW(ApplySettingsDocument(program.Plain, ParseSettingsText(text, "shared.xml")));
  EXPECT_EQ(program.Bindings.Find(program.Pad("A"))->Code, 4u);
  EXPECT_EQ(BuildSettingsDocument(program.Plain).ToText().find("Programs"), std::string::npos);
}

struct TErrorCase {
  const char* Label;
  // Inserted as it stands, so a case can hold malformed values as well as wrong ones.
  std::string Program;  // the line of the Program element, the file's fifth
  const char* Message;
};

TEST(ProfilePrograms, EveryValueIsCheckedAndTheErrorNamesFileAndLine) {
  // The tab is given as a character reference because XML parsers turn a literal tab in an
  // attribute into a space, which would not reach the check. In messages a control character
  // appears as a question mark. The long cases lie one above the limits: 256 for a file name and
  // 257 for a class.
  const TErrorCase cases[] = {
      {"neither", "<Program/>", "Setting/Programs/Program names no program; it needs an \"exe\" or a \"class\" attribute."},
      {"only others", "<Program name=\"game\"/>", "names no program"},
      {"empty exe", "<Program exe=\"\"/>",
       "'' is not a program's file name: it is empty (attribute \"exe\" of Setting/Programs/Program)."},
      {"empty class", "<Program exe=\"game.exe\" class=\"\"/>",
       "'' is not a window class: it is empty (attribute \"class\" of Setting/Programs/Program)."},
      {"with a folder", "<Program exe=\"C:\\Games\\game.exe\"/>",
       "'C:\\Games\\game.exe' is not a program's file name: it names a folder too; give the file name alone"},
      {"with a slash", "<Program exe=\"bin/game\"/>", "it names a folder too"},
      {"control character", "<Program class=\"a&#9;b\"/>", "'a?b' is not a window class: it holds control characters"},
      {"not UTF-8", "<Program exe=\"g\xFF.exe\"/>", "it holds bytes that are not UTF-8 text"},
      {"long exe", "<Program exe=\"" + std::string(256, 'e') + "\"/>", "it is longer than 255 characters"},
      {"long class", "<Program class=\"" + std::string(257, 'c') + "\"/>", "it is longer than 256 characters"},
  };
  for (const TErrorCase& c : cases) {
    SCOPED_TRACE(c.Label);
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"Windows\">\n  <Programs>\n"
                             "    <Program exe=\"fine.exe\"/>\n    " +
                             c.Program + "\n  </Programs>\n</Setting>\n";
    TProgram program;
    try {
      ApplySettingsDocument(program.Model, ParseSettingsText(text, "/home/u/Game.xml"));
      ADD_FAILURE() << "no error";
    } catch (const TSettingsConversionError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("/home/u/Game.xml: line 5: Settings file: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    }
  }
  // The longest texts are still taken.
  TProgram program;
  // Exactly at the limits, 255 and 256 characters. Together with the long cases above this fixes
  // where they lie.
  const std::string longest = "<Setting><Programs><Program exe=\"" + std::string(255, 'e') + "\" class=\"" +
                              std::string(256, 'c') + "\"/></Programs></Setting>";
  ApplySettingsDocument(program.Model, ParseSettingsText(longest, "longest.xml"));
  ASSERT_EQ(program.Programs.size(), 1u);
  EXPECT_EQ(program.Programs[0].Exe.size(), 255u);
}

TEST(ProfilePrograms, LinesCountWithAByteOrderMarkAndCarriageReturns) {
  const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<Setting>\r\n<Programs>\r\n\r\n<Program/>\r\n</Programs></Setting>";
  TProgram program;
  try {
    ApplySettingsDocument(program.Model, ParseSettingsText(text, "bom.xml"));
    ADD_FAILURE() << "no error";
  } catch (const TSettingsConversionError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("bom.xml: line 5: ", 0), 0u) << e.what();
  }
}

TEST(ProfilePrograms, OtherConversionErrorsCanBeLocatedToo) {
  const std::string text = "<Setting os=\"Windows\">\n<WiiUGamePad>\n<Button name=\"A\"\n value=\"lots\"/>\n</WiiUGamePad></Setting>";
  // Kept in a variable because the handler asks the document itself for the place of the error.
  const TSettingsDocument document = ParseSettingsText(text, "hand-made.xml");
  TProgram program;
  try {
    ApplySettingsDocument(program.Model, document);
    ADD_FAILURE() << "no error";
  } catch (const TSettingsConversionError& e) {
    // The message as before; the document adds where the element starts.
    EXPECT_EQ(std::string(e.what()).rfind("Settings file: 'lots' is not an integer", 0), 0u) << e.what();
    EXPECT_EQ(document.Located(e).rfind("hand-made.xml: line 3: Settings file: 'lots'", 0), 0u) << document.Located(e);
  }
  // A document that was not read from text has no place to name, and gives an empty string instead
  // of a made-up line.
  EXPECT_EQ(NewSettingsDocument().Where(NewSettingsDocument().Setting()), "");
}

// An empty field in Program sets no condition. Exe and Class are what the system reports for the
// window in front.
struct TMatchCase {
  TProfileProgram Program;
  const char* Exe;
  const char* Class;
  bool Matches;
};

TEST(ProfilePrograms, MatchTheProgramInFront) {
  // The file name is compared whole, after the last slash or backslash and without regard to
  // letter case, also beyond ASCII: "othergame.exe" and "game.exe.bak" do not match "game.exe".
  // The class must match exactly. When an entry has both, both must hold, and an entry with
  // neither matches nothing, not even a window that reports nothing.
  const TMatchCase cases[] = {
      {{"game.exe", ""}, "game.exe", "Window", true},
      {{"game.exe", ""}, "GAME.EXE", "", true},
      {{"GAME.exe", ""}, "game.EXE", "", true},
      {{"game.exe", ""}, "C:\\Games\\Game.exe", "", true},
      {{"game.exe", ""}, "/usr/games/game.exe", "", true},
      {{"game.exe", ""}, "othergame.exe", "", false},
      {{"game.exe", ""}, "game.exe.bak", "", false},
      {{"\xC3\x89t\xC3\xA9.exe", ""}, "\xC3\xA9T\xC3\x89.EXE", "", true},
      {{"", "supertuxkart"}, "supertuxkart", "supertuxkart", true},
      {{"", "supertuxkart"}, "", "SuperTuxKart", false},
      {{"", "supertuxkart"}, "supertuxkart", "", false},
      {{"dolphin", "Qt5QWindowIcon"}, "dolphin", "Qt5QWindowIcon", true},
      {{"dolphin", "Qt5QWindowIcon"}, "dolphin", "Other", false},
      {{"dolphin", "Qt5QWindowIcon"}, "cemu", "Qt5QWindowIcon", false},
      {{"", ""}, "", "", false},
  };
  for (const TMatchCase& c : cases)
    EXPECT_EQ(ProfileProgramMatches(c.Program, c.Exe, c.Class), c.Matches)
        << c.Program.Exe << "|" << c.Program.WindowClass << " vs " << c.Exe << "|" << c.Class;
}

TEST(ProfilePrograms, SaysWhyAnEntryCannotBeKept) {
  EXPECT_EQ(ProfileProgramProblem({"game.exe", ""}), "");
  EXPECT_EQ(ProfileProgramProblem({"", "supertuxkart"}), "");
  // An empty entry would never match, so it is refused when entered instead of being kept without
  // effect.
  EXPECT_EQ(ProfileProgramProblem({"", ""}), "A program that selects a profile needs a file name, a window class or both.");
  EXPECT_EQ(ProfileProgramProblem({"C:\\game.exe", ""}),
            "'C:\\game.exe' cannot be a program's file name: it names a folder too; give the file name alone, such as "
            "game.exe.");
  // The line feed is shown as a question mark, which keeps the message on one line.
  EXPECT_EQ(ProfileProgramProblem({"game.exe", "a\nb"}), "'a?b' cannot be a window class: it holds control characters.");
}

}  // namespace
}  // namespace kestrova
