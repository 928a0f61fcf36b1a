// What the user sets in the window comes back at the next start without Save: kept in the active
// profile's file shortly after each change and when the window closes.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "window_fixture.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Gives null for an unknown name. The control belongs to its controller, so the pointer must not
// be used after the window is gone.
TGameControl* Find(const TController& controller, const char* name) {
  for (const auto& control : controller.Controls)
    if (control->Name == name) return control.get();
  return nullptr;
}

// Puts the profiles and the current settings into the user folder of this test. Windows made one
// after another from the same fixture's Options therefore find what the earlier one kept.
struct TCurrentSettingsFixture {
  TUserFolder User;
  TFakeDialogs Dialogs;
  TProgramOptions Options() const {
    TProgramOptions options = TWindowFixture::Options(false);
    options.ProfilesFolder = (fs::path(User.Path) / "kestrova" / "profiles").string();
    options.CurrentSettingsFile = (fs::path(User.Path) / "kestrova" / "Current settings.xml").string();
    return options;
  }
  // The file of the profile called Default, which is the active one in these tests.
  fs::path File() const { return fs::path(User.Path) / "kestrova" / "profiles" / "Default.xml"; }
};

TEST(CurrentSettingsWindowTest, GyroTrackpadAndAssignmentsComeBackAfterClose) {
  TCurrentSettingsFixture f;
  {
    TForm1 w(f.Options(), &f.Dialogs);
    w.Launch();
    w.GamePadPage().Motion().ComboBoxGyroTarget->setCurrentIndex(1);  // the mouse pointer
    w.GamePadPage().Motion().CheckBoxTrackpad->setChecked(true);
    w.GamePadPage().Motion().SpinBoxTrackpadSensitivity->setValue(2.5);
    TGameControl* a = Find(*w.Controllers().GamePad, "A");
    // Set directly in the core, past the menu: a change made this way must be kept as well.
    w.Core->Bindings().SetAssignment(a, 0x00200000);
  }  // closed before the timer's next turn: the close keeps it
  ASSERT_TRUE(fs::exists(f.File()));
  TForm1 again(f.Options(), &f.Dialogs);
  again.Launch();
  EXPECT_EQ(again.GamePadPage().Motion().ComboBoxGyroTarget->currentIndex(), 1);
  EXPECT_TRUE(again.GamePadPage().Motion().CheckBoxTrackpad->isChecked());
  EXPECT_DOUBLE_EQ(again.GamePadPage().Motion().SpinBoxTrackpadSensitivity->value(), 2.5);
  EXPECT_EQ(again.Core->Motion().Settings().GyroTarget, TGyroTarget::Pointer);
  // The control is looked up anew, because the second window has controllers of its own.
  EXPECT_EQ(again.Core->Bindings().Find(Find(*again.Controllers().GamePad, "A"))->Code, 0x00200000u);
  EXPECT_TRUE(f.Dialogs.Errors.isEmpty()) << f.Dialogs.Errors.join("\n").toStdString();
}

TEST(CurrentSettingsWindowTest, AChangeIsKeptWhileTheWindowStaysOpen) {
  TCurrentSettingsFixture f;
  TForm1 w(f.Options(), &f.Dialogs);
  w.Launch();
  QTest::qWait(300);
  w.GamePadPage().Motion().CheckBoxTrackpad->setChecked(true);
  QElapsedTimer clock;
  clock.start();
  // Opens the file afresh at each call; while it does not exist yet, the text is empty and the
  // answer is false. The loop below asks for up to 5 seconds, and its qWait runs the event loop,
  // without which no timer of the window could fire.
  auto kept = [&] {
    std::ifstream in(f.File());
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return text.find("<Trackpad enabled=\"true\"") != std::string::npos;
  };
  while (!kept() && clock.elapsed() < 5000) QTest::qWait(20);
  EXPECT_TRUE(kept()) << "kept without a close";
}

// A named file wins over what was set last; without one, what was set last wins over the file
// the preferences remember.
TEST(CurrentSettingsWindowTest, ANamedFileWinsTheRememberedOneDoesNot) {
  // Makes two files that disagree about B. The shared file gets 0x00310000, then B goes back to
  // 0x00300000, which the close keeps in the profile. Whichever code a later window shows tells
  // which file it took.
  TCurrentSettingsFixture f;
  const fs::path shared = fs::path(f.User.Path) / "shared.xml";
  {
    TForm1 w(f.Options(), &f.Dialogs);
    w.Launch();
    w.Core->Bindings().SetAssignment(Find(*w.Controllers().GamePad, "B"), 0x00300000);
    w.KeepCurrentSettings();
    w.Core->Bindings().SetAssignment(Find(*w.Controllers().GamePad, "B"), 0x00310000);
    w.Core->SaveSettings(shared.string());
    w.Core->Bindings().SetAssignment(Find(*w.Controllers().GamePad, "B"), 0x00300000);
  }
  // Both turns pass the same shared file, and only SettingsRequired differs: false stands for a
  // remembered file, true for a named one. The named turn comes last, since its window could keep
  // 0x00310000 in the profile when it closes.
  for (bool named : {false, true}) {
    SCOPED_TRACE(named);
    TProgramOptions options = f.Options();
    options.SettingsFile = shared.string();
    options.SettingsRequired = named;
    TForm1 w(options, &f.Dialogs);
    w.Launch();
    EXPECT_EQ(w.Core->Bindings().Find(Find(*w.Controllers().GamePad, "B"))->Code, named ? 0x00310000u : 0x00300000u);
  }
}

}  // namespace
}  // namespace kestrova
