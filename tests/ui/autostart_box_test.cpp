// "Start with the desktop" on the settings page: the box shows the XDG autostart entry of the
// user's folder and writes or removes it at once.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QTest>
#include <fstream>
#include <iterator>

#include "system/autostart.h"
#include "system/program_file.h"
#include "window_fixture.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

fs::path EntryIn(const TUserFolder& user) {
  return fs::path(user.Path) / "autostart" / "io.kestrova.Kestrova.desktop";
}

// A file that cannot be opened gives an empty text, so a search that expects to find nothing also
// passes when the entry is missing.
std::string TextOf(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first window is gone before the second opens, so the second can know of the tick only from
// the entry on disk. The folder and the dialogs outlive both.
TEST(AutostartBoxTest, TogglingWritesAndRemovesTheEntryAndTheNextWindowReadsIt) {
  TUserFolder user;
  const fs::path entry = EntryIn(user);
  TFakeDialogs dialogs;
  {
    TForm1 w(TWindowFixture::Options(false), &dialogs);
    w.show();
    EXPECT_EQ(w.SettingsPage().AutostartBox()->text(), "Start with the desktop");
    // The cast gives null if the box's direct parent is not a group box, so this also pins where
    // the box stands on the page.
    const auto* group = qobject_cast<const QGroupBox*>(w.SettingsPage().AutostartBox()->parentWidget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Start and Close");
    EXPECT_FALSE(w.SettingsPage().AutostartBox()->isChecked());
    QTest::mouseClick(w.SettingsPage().AutostartBox(), Qt::LeftButton);
    EXPECT_TRUE(w.SettingsPage().AutostartBox()->isChecked());
    ASSERT_TRUE(fs::exists(entry));
    // The line breaks on both sides make this match the whole Exec line: a further argument or a
    // longer path would fail.
    EXPECT_NE(TextOf(entry).find("\nExec=" + ProgramFile().string() + "\n"), std::string::npos) << TextOf(entry);
  }
  {
    TForm1 w(TWindowFixture::Options(false), &dialogs);
    w.show();
    EXPECT_TRUE(w.SettingsPage().AutostartBox()->isChecked()) << "read from the system at open";
    QTest::mouseClick(w.SettingsPage().AutostartBox(), Qt::LeftButton);
    EXPECT_FALSE(w.SettingsPage().AutostartBox()->isChecked());
    EXPECT_FALSE(fs::exists(entry));
  }
  EXPECT_TRUE(dialogs.Errors.isEmpty()) << dialogs.Errors.join(';').toStdString();
}

TEST(AutostartBoxTest, AnotherProgramsEntryIsNotCheckedAndTickingMakesItOurs) {
  TUserFolder user;
  const fs::path entry = EntryIn(user);
  fs::create_directories(entry.parent_path());
  // The unnamed stream closes at the end of this statement, so the entry is complete on disk
  // before the window reads it. It has the program's name but starts /bin/sh, so the name alone
  // must not tick the box.
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Kestrova\nExec=/bin/sh\n";
  TFakeDialogs dialogs;
  TForm1 w(TWindowFixture::Options(false), &dialogs);
  w.show();
  EXPECT_FALSE(w.SettingsPage().AutostartBox()->isChecked());
  QTest::mouseClick(w.SettingsPage().AutostartBox(), Qt::LeftButton);
  EXPECT_TRUE(w.SettingsPage().AutostartBox()->isChecked());
  // Asks the system's side too, not just the box. This also shows that the entry exists, which the
  // search for /bin/sh below cannot.
  EXPECT_TRUE(AutostartStarts(ProgramFile()));
  EXPECT_EQ(TextOf(entry).find("/bin/sh"), std::string::npos) << TextOf(entry);
  EXPECT_TRUE(dialogs.Errors.isEmpty()) << dialogs.Errors.join(';').toStdString();
}

// With a plain file named autostart, no entry can be created below it. The click must not leave
// the box ticked, since nothing was written.
TEST(AutostartBoxTest, AnEntryThatCannotBeWrittenIsReportedAndTheBoxStaysAsTheSystemIs) {
  TUserFolder user;
  // A file where the autostart folder belongs.
  std::ofstream(fs::path(user.Path) / "autostart") << "in the way";
  TFakeDialogs dialogs;
  TForm1 w(TWindowFixture::Options(false), &dialogs);
  w.show();
  QTest::mouseClick(w.SettingsPage().AutostartBox(), Qt::LeftButton);
  EXPECT_FALSE(w.SettingsPage().AutostartBox()->isChecked());
  // Exactly one message, and the check must stop here on failure because the next line reads the
  // first one.
  ASSERT_EQ(dialogs.Errors.size(), 1);
  // Only the beginning is compared: the reason after the colon is left open.
  EXPECT_TRUE(dialogs.Errors[0].startsWith("The autostart entry " + QString::fromStdString(EntryIn(user).string()) +
                                           " could not be written: "))
      << dialogs.Errors[0].toStdString();
}

}  // namespace
}  // namespace kestrova
