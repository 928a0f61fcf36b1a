/*
 * Clicks Save and Load on the settings page and checks what reaches the file and what comes back.
 * The fake dialogs return NextFile as the user's choice, an empty name meaning cancelled, and
 * record the dialogs asked for and the errors shown. Errors pile up in one list, so a test with
 * several cases clears it before each.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "window_fixture.h"

namespace kestrova {
namespace {

// A failed ASSERT returns from this function alone, and the test goes on. The file is closed when
// it goes out of scope, so its content is complete before the caller clicks Load.
void Write(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

TEST(SettingsFileTest, DialogsAskWithTheirTitlesAndFilter) {
  TWindowFixture f;
  QTest::mouseClick(f.Window.SettingsPage().SaveButton(), Qt::LeftButton);  // cancelled: empty name
  QTest::mouseClick(f.Window.SettingsPage().LoadButton(), Qt::LeftButton);
  ASSERT_EQ(f.Dialogs.Specs.size(), 2u);
  EXPECT_EQ(f.Dialogs.Specs[0].Title, "Save Settings");
  EXPECT_EQ(f.Dialogs.Specs[1].Title, "Load Settings");
  for (const TFileDialogSpec& spec : f.Dialogs.Specs) {
    EXPECT_EQ(spec.DefaultSuffix, "xml");
    EXPECT_EQ(spec.ProposedName, "Settings.xml");
    EXPECT_EQ(spec.Filter, "Settings (*.xml);;All Files (*.*)");
  }
  EXPECT_TRUE(f.Dialogs.Errors.isEmpty());
}

TEST(SettingsFileTest, SaveAndLoadRoundTripThroughTheCore) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Settings.xml");
  TGameControl* remote3A = nullptr;
  {
    // This window is gone before the next one is made, so what the second shows after loading
    // cannot come from the first one's memory.
    TWindowFixture f;
    remote3A = f.Control(*f.Window.Controllers().Remotes[2], "A");
    f.Window.Core->Bindings().SetAssignment(remote3A, 0x2001);
    f.Window.GamePadPage().ScreenMapping().AddRegion(0x00390000, "Jump", {10.25f, 20, 60.25f, 70}, true);
    // Given no name, this region is called after its number, "Region 2", and that name is saved
    // with it.
    f.Window.GamePadPage().ScreenMapping().AddRegion(0, "", {0, 0, 50, 50}, false);
    f.Dialogs.NextFile = path;
    QTest::mouseClick(f.Window.SettingsPage().SaveButton(), Qt::LeftButton);
    EXPECT_TRUE(f.Dialogs.Errors.isEmpty()) << f.Dialogs.Errors.join(';').toStdString();
  }
  TWindowFixture f;
  f.Window.show();
  f.Window.GamePadPage().ScreenMapping().AddRegion(0, "", {0, 0, 50, 50}, true);  // replaced by the load
  f.Dialogs.NextFile = path;
  QTest::mouseClick(f.Window.SettingsPage().LoadButton(), Qt::LeftButton);
  EXPECT_TRUE(f.Dialogs.Errors.isEmpty()) << f.Dialogs.Errors.join(';').toStdString();
  TGameControl* a = f.Control(*f.Window.Controllers().Remotes[2], "A");
  // Checks the stored code as well as the button's text, since either could be left behind by a
  // load.
  EXPECT_EQ(f.CodeOf(a), 0x2001u);
  EXPECT_EQ(f.Window.ButtonOf(a)->text(), "Button A");
  const auto& entries = f.Window.GamePadPage().ScreenMapping().Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->NameField->text(), "Jump");
  EXPECT_FLOAT_EQ(entries[0]->Region.Rect.Left, 10.25f);
  EXPECT_EQ(entries[0]->Button->text(), "Space");
  EXPECT_EQ(entries[1]->NameField->text(), "Region 2");  // saved name, not renumbered
  EXPECT_FALSE(entries[1]->IsChecked());
  EXPECT_TRUE(entries[1]->Shape->isHidden());
  // The first enabled region is selected; the next "+" counts on.
  EXPECT_EQ(f.Window.GamePadPage().ScreenMapping().EditedEntry(), entries[0]);
  // The counter does not follow the list: one region added by hand and two by the load make three,
  // so the next is "Region 4" although two are listed.
  QTest::mouseClick(f.Window.GamePadPage().ScreenMapping().SpeedButtonAdd, Qt::LeftButton);
  EXPECT_EQ(f.Window.GamePadPage().ScreenMapping().Entries().back()->NameField->text(), "Region 4");
}

TEST(SettingsFileTest, BrokenFilesShowTheErrorAndChangeNothing) {
  QTemporaryDir dir;
  TWindowFixture f;
  TGameControl* a = f.Control(*f.Window.Controllers().GamePad, "A");
  const struct {
    const char* Name;
    QByteArray Text;
    bool Error;
  } cases[] = {
      {"broken.xml", "<Setting os=\"Windows\"><WiiUGamePad>", true},
      // Another program's system: not applied, and as before nothing is shown.
      {"mac.xml", "<Setting os=\"Mac\"><WiiUGamePad><Button name=\"A\" value=\"1\"/></WiiUGamePad></Setting>", false},
      {"missing.xml", QByteArray(), true},
  };
  for (const auto& c : cases) {
    const QString path = dir.filePath(c.Name);
    // An empty text means that the file is not created, which gives the case of a missing file.
    if (!c.Text.isEmpty()) Write(path, c.Text);
    f.Dialogs.Errors.clear();
    f.Dialogs.NextFile = path;
    QTest::mouseClick(f.Window.SettingsPage().LoadButton(), Qt::LeftButton);
    EXPECT_EQ(f.Dialogs.Errors.size(), c.Error ? 1 : 0) << c.Name;
    // The button must keep its starting code. The Mac file would set it to 1, so applying that
    // file by mistake would show here.
    EXPECT_EQ(f.CodeOf(a), 0x001E0000u) << c.Name;
  }
  // A file written for Linux, or naming no system, loads like one from Windows.
  for (const QByteArray os : {QByteArray(" os=\"Linux\""), QByteArray()}) {
    const QString path = dir.filePath("any.xml");
    Write(path, "<Setting" + os + "><WiiUGamePad><Button name=\"A\" value=\"1\"/></WiiUGamePad></Setting>");
    // The previous round left the code at 1. Without this reset, the next round would pass even if
    // its load did nothing.
    f.Window.Core->Bindings().SetAssignment(a, 0x001E0000u);
    f.Dialogs.Errors.clear();
    f.Dialogs.NextFile = path;
    QTest::mouseClick(f.Window.SettingsPage().LoadButton(), Qt::LeftButton);
    EXPECT_TRUE(f.Dialogs.Errors.isEmpty()) << os.toStdString();
    EXPECT_EQ(f.CodeOf(a), 1u) << os.toStdString();
  }
  f.Dialogs.Errors.clear();
  // The folder does not exist, so the file cannot be opened for writing, and Save must report that
  // once.
  f.Dialogs.NextFile = dir.filePath("no/such/folder/Settings.xml");
  QTest::mouseClick(f.Window.SettingsPage().SaveButton(), Qt::LeftButton);
  EXPECT_EQ(f.Dialogs.Errors.size(), 1);
}

}  // namespace
}  // namespace kestrova
