// The profile bar over a real core and a profiles folder of the test's own, with dialogs the test
// answers: every button, the profile box, the programs and the automatic switching.

#include "ui/profile_bar.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "window_fixture.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Runs a TProfileBar against a real TProgramCore that works on profile files in the fixture's user
// folder. TBarFixture sets up the files, the core and the bar; a test then puts answers into the
// fake dialogs, clicks a button and compares the active profile, the box, the files and what the
// dialogs recorded. Answers have to be set before the click, since the dialogs are asked while
// click() runs. The last test needs no fixture: it converts program lists to text and back.
std::string ReadAll(const fs::path& file) {
  // Binary mode keeps the line ends as they are, so files compare byte for byte. A file that
  // cannot be opened reads as empty text.
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct TBarFixture {
  // The folder and Game.xml are made in both cases. With false only the option is left empty, and
  // the bar then lists no profiles although the file exists.
  explicit TBarFixture(bool profiles = true) {
    fs::create_directories(Folder());
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before OpenProfiles runs.
    std::ofstream(Folder() / "Game.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"Windows\"/>\n";
    Options.ProfilesFolder = profiles ? Folder().string() : "";
    Core->BindStartUpControls();
    Core->OpenProfiles(Options, nullptr, true);
    // Built last, so the bar finds the start-up controls bound and the profiles open.
    Bar = std::make_unique<TProfileBar>(*Core, Dialogs);
  }
  fs::path Folder() const { return fs::path(User.Path) / "kestrova" / "profiles"; }
  // Keeps the order of the box, so a comparison with a list checks the order as well as the names.
  QStringList Listed() const {
    QStringList names;
    for (int i = 0; i < Bar->ProfileBox()->count(); ++i) names << Bar->ProfileBox()->itemText(i);
    return names;
  }
  std::string Errors() const { return Dialogs.Errors.join(QLatin1Char(';')).toStdString(); }

  // The order of the members matters. They are initialised from top to bottom, before the
  // constructor's body: Core needs View and Warnings, and the body needs User for the folder. They
  // are destroyed in reverse, so Bar goes before the Core and Dialogs it was given.
  TUserFolder User;
  TFakeDialogs Dialogs;
  TProgramOptions Options;
  TNullUpdateView View;
  std::ostringstream Warnings;
  std::unique_ptr<TProgramCore> Core = TProgramCore::Connected("log:/dev/null", View, TConsoleSwitches::InPass, Warnings);
  std::unique_ptr<TProfileBar> Bar;
};

TEST(ProfileBarTest, ShowsTheProfilesAndSwitchesByTheBox) {
  TBarFixture f;
  // Only Game.xml was written, so Default has to come from the core.
  EXPECT_EQ(f.Listed(), (QStringList{"Default", "Game"}));
  EXPECT_EQ(f.Bar->ProfileBox()->currentText(), "Default");
  // Default stays: it cannot be renamed or deleted, and says so.
  EXPECT_FALSE(f.Bar->RenameButton()->isEnabled());
  EXPECT_FALSE(f.Bar->DeleteButton()->isEnabled());
  EXPECT_EQ(f.Bar->DeleteButton()->toolTip(), "Default is always there: it cannot be renamed or deleted.");
  EXPECT_TRUE(f.Bar->NewButton()->isEnabled());

  // Qt sends activated only for a user's choice, not for setCurrentIndex, so the test emits it
  // itself. Index 1 is "Game".
  emit f.Bar->ProfileBox()->activated(1);
  EXPECT_EQ(f.Core->ActiveProfile(), "Game");
  EXPECT_EQ(f.Bar->ProfileBox()->currentText(), "Game");
  EXPECT_TRUE(f.Bar->RenameButton()->isEnabled());
  EXPECT_TRUE(f.Bar->DeleteButton()->isEnabled());
  EXPECT_EQ(f.Errors(), "");
}

TEST(ProfileBarTest, NewDuplicateRenameAndDeleteAskAndAct) {
  TBarFixture f;
  QSignalSpy told(f.Bar.get(), &TProfileBar::Message);
  struct TStep {
    const char* Label;
    // What the text dialogs answer; nullopt stands for a cancelled one.
    std::vector<std::optional<QString>> Answers;
    // The answer to the yes-or-no question that deleting asks.
    bool Yes;
    QPushButton* Button;
    const char* Active;
    QStringList Listed;
    QString Error;  // how the message box begins; empty: none
  };
  // The steps share one fixture and build on each other: "duplicate" adds "Racing 2", "rename"
  // turns it into "Rally", and "delete" removes that. Active and Listed are the state after the
  // step. A step put in between also shifts the prompt and message indexes checked after the loop.
  const std::vector<TStep> steps = {
      {"new", {"Racing"}, false, f.Bar->NewButton(), "Racing", {"Default", "Game", "Racing"}, {}},
      {"new, cancelled", {std::nullopt}, false, f.Bar->NewButton(), "Racing", {"Default", "Game", "Racing"}, {}},
      {"new with a name that cannot be", {"a/b"}, false, f.Bar->NewButton(), "Racing", {"Default", "Game", "Racing"},
       "\"a/b\" cannot be a profile name"},
      {"new with a name that is taken", {"game"}, false, f.Bar->NewButton(), "Racing", {"Default", "Game", "Racing"},
       "A profile named \"Game\" already exists."},
      {"duplicate", {"Racing 2"}, false, f.Bar->DuplicateButton(), "Racing 2",
       {"Default", "Game", "Racing", "Racing 2"}, {}},
      {"rename", {"Rally"}, false, f.Bar->RenameButton(), "Rally", {"Default", "Game", "Racing", "Rally"}, {}},
      {"delete, no", {}, false, f.Bar->DeleteButton(), "Rally", {"Default", "Game", "Racing", "Rally"}, {}},
      {"delete", {}, true, f.Bar->DeleteButton(), "Default", {"Default", "Game", "Racing"}, {}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Label);
    // Cleared for each step, so that an expected error can be counted as exactly one. Prompts and
    // Questions are left to grow for the checks after the loop.
    f.Dialogs.Errors.clear();
    f.Dialogs.Texts = step.Answers;
    f.Dialogs.NextAnswer = step.Yes;
    step.Button->click();
    EXPECT_EQ(f.Core->ActiveProfile(), step.Active);
    EXPECT_EQ(f.Bar->ProfileBox()->currentText(), step.Active);
    EXPECT_EQ(f.Listed(), step.Listed);
    if (step.Error.isEmpty())
      EXPECT_EQ(f.Errors(), "");
    else
      EXPECT_TRUE(f.Dialogs.Errors.size() == 1 && f.Dialogs.Errors[0].startsWith(step.Error)) << f.Errors();
  }
  // What was asked, with the names proposed.
  EXPECT_EQ(f.Dialogs.Prompts[4], "Duplicate profile: Name of the copy of \"Racing\": [Racing copy]");
  // Each step that asks for a name adds one prompt, counted from zero: the four "new" steps are 0
  // to 3, the duplicate is 4 and this rename is 5.
  EXPECT_EQ(f.Dialogs.Prompts[5], "Rename profile: New name of \"Racing 2\": [Racing 2]");
  EXPECT_EQ(f.Dialogs.Questions.back(),
            "Delete the profile \"Rally\"? Its file is removed, and \"Default\" becomes active.");
  EXPECT_FALSE(fs::exists(f.Folder() / "Rally.xml"));
  EXPECT_TRUE(fs::exists(f.Folder() / "Racing.xml"));
  // Only what was carried out is told: new, duplicate, rename and delete. The cancelled, refused
  // and declined steps send nothing, so the delete is told[3].
  ASSERT_EQ(told.count(), 4);
  EXPECT_EQ(told[0][0].toString(), "Profile \"Racing\" was made with the start-up assignments.");
  EXPECT_EQ(told[3][0].toString(), "Profile \"Rally\" was deleted.");
}

TEST(ProfileBarTest, ImportAndExportGoThroughTheFileDialogs) {
  TBarFixture f;
  const fs::path outside = fs::path(f.User.Path) / "Mario Kart.xml";
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"Windows\"><WiiUGamePad><Button name=\"A\" "
      "value=\"1376256\"/></WiiUGamePad></Setting>\n";
  std::ofstream(outside) << text;
  f.Dialogs.NextFile = QString::fromStdString(outside.string());
  f.Bar->ImportButton()->click();
  EXPECT_EQ(f.Core->ActiveProfile(), "Mario Kart");
  // Right after the import the stored file is still the same text, byte for byte.
  EXPECT_EQ(ReadAll(f.Folder() / "Mario Kart.xml"), text);
  EXPECT_EQ(f.Dialogs.Specs.back().Filter, "Settings files (*.xml);;All files (*)");

  // A file that is no settings file: the reader's reason.
  const fs::path broken = fs::path(f.User.Path) / "broken.xml";
  std::ofstream(broken) << "<Setting os=\"Windows\"><WiiUGamePad>";
  f.Dialogs.NextFile = QString::fromStdString(broken.string());
  f.Bar->ImportButton()->click();
  // Errors are not cleared in this test, so a count of one also shows that the first import
  // reported none.
  ASSERT_EQ(f.Dialogs.Errors.size(), 1) << f.Errors();
  EXPECT_TRUE(f.Dialogs.Errors[0].contains("broken.xml")) << f.Errors();
  EXPECT_EQ(f.Core->ActiveProfile(), "Mario Kart");

  const fs::path exported = fs::path(f.User.Path) / "out.xml";
  f.Dialogs.NextFile = QString::fromStdString(exported.string());
  f.Bar->ExportButton()->click();
  EXPECT_EQ(f.Dialogs.Specs.back().ProposedName, "Mario Kart.xml");
  // The profile as the window keeps it (what it left out filled in), with its assignment.
  EXPECT_EQ(ReadAll(exported), ReadAll(f.Folder() / "Mario Kart.xml"));
  // The imported text has no space before "/>". Finding one here shows that the exported file was
  // written anew from the settings.
  EXPECT_NE(ReadAll(exported).find("<Button name=\"A\" value=\"1376256\" />"), std::string::npos);
  // Cancelled: nothing.
  f.Dialogs.NextFile.clear();
  f.Bar->ExportButton()->click();
  // Still the one error from broken.xml: cancelling adds none.
  EXPECT_EQ(f.Dialogs.Errors.size(), 1);
}

TEST(ProfileBarTest, TheProgramsAreEditedAsLinesAndTurnSwitchingOn) {
  TBarFixture f;
  emit f.Bar->ProfileBox()->activated(1);  // Game
  EXPECT_FALSE(f.Core->AutoSwitching());
  EXPECT_FALSE(f.Bar->AutoSwitchBox()->isChecked());
  f.Dialogs.Texts = {"game.exe\n\n  class:supertuxkart  \nDolphin Emu.exe class:Qt5QWindowIcon\n"};
  f.Bar->ProgramsButton()->click();
  EXPECT_EQ(f.Errors(), "");
  // Each entry is the program and then its window class. The blank line is dropped, the spaces
  // around the second line are trimmed, and the third is split before "class:", so "Dolphin
  // Emu.exe" keeps its inner space.
  EXPECT_EQ(f.Core->ProfilePrograms("Game"), (std::vector<TProfileProgram>{
                                                  {"game.exe", ""}, {"", "supertuxkart"}, {"Dolphin Emu.exe", "Qt5QWindowIcon"}}));
  // A profile names a program now: switching follows it unless the user says otherwise.
  EXPECT_TRUE(f.Core->AutoSwitching());
  EXPECT_TRUE(f.Bar->AutoSwitchBox()->isChecked());
  // Shown again as they were typed, for the next edit.
  f.Dialogs.Texts = {"C:\\Games\\game.exe"};
  f.Bar->ProgramsButton()->click();
  EXPECT_TRUE(f.Dialogs.Prompts.back().endsWith("[game.exe\nclass:supertuxkart\nDolphin Emu.exe class:Qt5QWindowIcon]"))
      << f.Dialogs.Prompts.back().toStdString();
  ASSERT_EQ(f.Dialogs.Errors.size(), 1);
  EXPECT_TRUE(f.Dialogs.Errors[0].contains("names a folder too")) << f.Errors();
  // The refused text held one line, but the three programs from before stay: a bad edit replaces
  // nothing.
  EXPECT_EQ(f.Core->ProfilePrograms("Game").size(), 3u);
}

TEST(ProfileBarTest, TheSwitchingBoxSetsTheCoreAndSaysWhyItCannotWork) {
  TBarFixture f;
  QSignalSpy chosen(f.Bar.get(), &TProfileBar::AutoSwitchChosen);
  const char* old = std::getenv("XDG_SESSION_TYPE");
  // Copied because setenv may invalidate what getenv returned. After that, old only tells whether
  // the variable was set at all.
  const std::string saved = old ? old : "";
  setenv("XDG_SESSION_TYPE", "wayland", 1);
  f.Bar->AutoSwitchBox()->click();
  // Put back before the checks, because a failing ASSERT leaves the test at once and later tests
  // would run with the changed variable.
  if (old)
    setenv("XDG_SESSION_TYPE", saved.c_str(), 1);
  else
    unsetenv("XDG_SESSION_TYPE");
  // The choice is kept even though this desktop cannot carry it out.
  EXPECT_EQ(f.Core->AutoSwitchSetting(), true);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_TRUE(chosen[0][0].toBool());
  // The bar is never shown here, so isVisible() would be false in any case; isHidden() tells
  // whether the label itself was hidden.
  EXPECT_FALSE(f.Bar->AutoSwitchProblem()->isHidden());
  EXPECT_EQ(f.Bar->AutoSwitchProblem()->text(),
            "Automatic switching needs an X11 desktop; on Wayland it is not available.");
  f.Bar->AutoSwitchBox()->click();
  EXPECT_EQ(f.Core->AutoSwitchSetting(), false);
  EXPECT_FALSE(f.Core->AutoSwitching());
  EXPECT_TRUE(f.Bar->AutoSwitchProblem()->isHidden());
  ASSERT_EQ(chosen.count(), 2);
  EXPECT_FALSE(chosen[1][0].toBool());
}

TEST(ProfileBarTest, WithoutProfilesEverythingIsGreyedWithTheReason) {
  TBarFixture f(false);
  EXPECT_EQ(f.Bar->ProfileBox()->count(), 0);
  // The list's type is spelled out because the boxes and buttons have different pointer types,
  // from which none could be deduced.
  for (QWidget* widget : std::initializer_list<QWidget*>{f.Bar->ProfileBox(), f.Bar->NewButton(), f.Bar->ImportButton(),
                                                         f.Bar->ProgramsButton(), f.Bar->AutoSwitchBox()}) {
    EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    EXPECT_EQ(widget->toolTip(), "There are no profiles in this run (see the Messages).");
  }
}

TEST(ProfileBarTest, ProgramsTextRoundTrips) {
  // Shown is the tidy form and may differ from Text: " a.exe \r\n\nb.exe" loses its spaces, the
  // carriage return and the blank line, and comes back as "a.exe\nb.exe".
  const struct {
    const char* Text;
    std::vector<TProfileProgram> Programs;
    const char* Shown;
  } cases[] = {
      {"game.exe", {{"game.exe", ""}}, "game.exe"},
      {"class:supertuxkart", {{"", "supertuxkart"}}, "class:supertuxkart"},
      {"Mario Kart.exe class:Main Window", {{"Mario Kart.exe", "Main Window"}}, "Mario Kart.exe class:Main Window"},
      {" a.exe \r\n\nb.exe", {{"a.exe", ""}, {"b.exe", ""}}, "a.exe\nb.exe"},
      {"", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ReadProgramsText(QString::fromUtf8(c.Text)), c.Programs);
    EXPECT_EQ(ProgramsText(c.Programs), QString::fromUtf8(c.Shown));
  }
}

}  // namespace
}  // namespace kestrova
