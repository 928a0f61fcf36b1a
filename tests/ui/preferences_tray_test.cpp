// The window with the user's preferences (remembered choices, start-up behaviour) and the tray.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "window_fixture.h"

namespace kestrova {
namespace {

// Drives real TForm1 windows with scripted dialogs and checks what they show, remember and keep
// running. The first test makes choices in one window, then reads them back through a fresh
// TPreferences and a second window; the others fill TWindowOptions by hand, so each decides for
// itself whether there is a tray. Dialogs and preferences are declared before the window that gets
// their addresses, so they outlive it. After the server starts or stops, the tray is read only
// once ApplicationIdle has run.
TEST(PreferencesWindowTest, ChoicesAreRememberedAndTheNextWindowOpensWithThem) {
  TUserFolder user;
  QTemporaryDir dir;
  const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "Kestrova.conf";
  const QString settings = dir.filePath("Mine.xml");
  {
    TPreferences preferences(file);
    // The temporary folder is new and nothing was written to it, so loading without an earlier
    // preferences file must not be an error.
    ASSERT_NO_THROW(preferences.Load());
    TProgramOptions options = TWindowFixture::Options(false);
    options.MouseSpeed = 7;  // from a command line: not a choice to remember
    TWindowOptions window;
    window.Preferences = &preferences;
    window.TrayAvailable = false;
    TFakeDialogs dialogs;
    TForm1 w(options, &dialogs, window);
    w.show();
    EXPECT_EQ(w.SettingsPage().MouseSpeedSlider()->value(), 7);
    w.SettingsPage().SetClientType(TClientType::Homebrew);
    // Selecting first makes the typed digits replace the port that stands there; otherwise 5001
    // would be inserted into the old text.
    w.SettingsPage().PortField()->selectAll();
    QTest::keyClicks(w.SettingsPage().PortField(), "5001");
    w.SettingsPage().DeadZoneBox()->setValue(12.5);
    // The index counts from zero: this is the third entry, which the second window must show as
    // "Cubic".
    w.SettingsPage().PointerCurveBox()->setCurrentIndex(2);
    // A click toggles, so the box has to start checked for the second window to find it unchecked.
    QTest::mouseClick(w.SettingsPage().SmoothingBox(), Qt::LeftButton);
    QTest::mouseClick(w.SettingsPage().StartServerBox(), Qt::LeftButton);
    // The answer is set before the click, because the dialog is asked and answered while the click
    // is handled.
    dialogs.NextFolder = dir.path();
    QTest::mouseClick(w.SettingsPage().BrowseButton(), Qt::LeftButton);
    dialogs.NextFile = settings;
    QTest::mouseClick(w.SettingsPage().SaveButton(), Qt::LeftButton);
    ASSERT_TRUE(dialogs.Errors.isEmpty()) << dialogs.Errors.join(';').toStdString();
  }  // closing writes what waits

  TPreferences preferences(file);
  ASSERT_NO_THROW(preferences.Load());
  // False means that there is no entry at all, although the slider showed the 7 in the first
  // window.
  EXPECT_FALSE(preferences.Get("mouse-speed"));
  EXPECT_EQ(preferences.Get("dead-zone"), "12.5");
  TProgramOptions remembered;
  // ApplyTo reports a problem as text, so the empty text is the good result.
  ASSERT_EQ(preferences.ApplyTo(remembered), "");
  EXPECT_EQ(remembered.Client, TClientType::Homebrew);
  EXPECT_EQ(remembered.EffectivePort(), 5001);
  EXPECT_EQ(remembered.SettingsFile, settings.toStdString());

  remembered.Output = "log:/dev/null";
  const TWindowOptions window = WindowOptionsFrom(&preferences);
  EXPECT_TRUE(window.StartServer);
  EXPECT_EQ(window.Preferences, &preferences);
  // Mine.xml was saved after the same choices were made. With its path cleared, the values below
  // have to come from the preferences.
  remembered.SettingsFile.clear();
  // This window is neither shown nor launched: its constructor alone has to fill the settings
  // page.
  TForm1 w(remembered, nullptr, window);
  EXPECT_EQ(w.SettingsPage().ClientTypeBox()->currentText(), "Homebrew");
  EXPECT_EQ(w.SettingsPage().PortText(), "5001");
  EXPECT_EQ(w.SettingsPage().DeadZoneBox()->value(), 12.5);
  // The box holds a percentage and the controller a fraction: 12.5 / 100 = 0.125.
  EXPECT_FLOAT_EQ(w.Controllers().GamePad->DeadZone(), 0.125f);
  EXPECT_EQ(w.SettingsPage().PointerCurveBox()->currentText(), "Cubic");
  EXPECT_FALSE(w.SettingsPage().SmoothingBox()->isChecked());
  EXPECT_EQ(w.SettingsPage().MediaFolder(), dir.path());
  EXPECT_TRUE(w.SettingsPage().StartServerBox()->isChecked());
  EXPECT_FALSE(w.SettingsPage().StartMinimisedBox()->isEnabled()) << "no tray, nothing to open in";
}

TEST(PreferencesWindowTest, LaunchTellsWhatThePreferencesHadToSayAndShowsTheWindowWithoutATray) {
  TUserFolder user;
  TWindowOptions window;
  window.TrayAvailable = false;
  window.StartMinimised = true;  // without a tray there is nothing to start in
  window.PreferencesNote = "The preferences file x has a bad \"port\"";
  TFakeDialogs dialogs;
  TForm1 w(TWindowFixture::Options(false), &dialogs, window);
  w.Launch();
  // Comparing the whole list also fails when a second error is reported beside the note.
  EXPECT_EQ(dialogs.Errors, QStringList{"The preferences file x has a bad \"port\""});
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.Tray(), nullptr);
  w.close();
  EXPECT_FALSE(w.isVisible());
}

TEST(TrayTest, TheMenuStartsStopsShowsAndQuitsAndTheIconFollowsTheServer) {
  TUserFolder user;
  TProgramOptions options = TWindowFixture::Options(false);
  options.Client = TClientType::Homebrew;
  options.Port = UnassignedPort();
  TWindowOptions window;
  window.TrayAvailable = true;
  window.StartMinimised = true;
  window.StartServer = true;
  TFakeDialogs dialogs;
  TForm1 w(options, &dialogs, window);
  ASSERT_NE(w.Tray(), nullptr);
  w.Launch();
  EXPECT_FALSE(w.isVisible()) << "opened in the tray";
  // Launch must have started the server because of StartServer. The steps below stop and restart
  // it, so the test ends here if it is not running.
  ASSERT_TRUE(w.Core->ServerRunning(TClientType::Homebrew)) << dialogs.Errors.join(';').toStdString();
  w.ApplicationIdle();
  EXPECT_EQ(w.Tray()->State(), TTray::TState::Listening);
  EXPECT_EQ(w.Tray()->StartStopAction()->text(), "Stop");

  // Input shows while it arrives and for a second after.
  w.Tray()->NoteInput();
  EXPECT_EQ(w.Tray()->State(), TTray::TState::Input);
  // qWaitFor handles events while it waits, so the tray can fall back to Listening by itself; it
  // returns as soon as that happens, and 3000 ms is only the limit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Tray()->State() == TTray::TState::Listening; }, 3000));

  // One action does both jobs: triggered as "Stop" it stops the server and becomes "Start", and
  // triggered again it starts the server.
  w.Tray()->StartStopAction()->trigger();
  w.ApplicationIdle();
  EXPECT_FALSE(w.Core->ServerRunning(TClientType::Homebrew));
  EXPECT_EQ(w.Tray()->State(), TTray::TState::Stopped);
  EXPECT_EQ(w.Tray()->StartStopAction()->text(), "Start");
  w.Tray()->StartStopAction()->trigger();
  w.ApplicationIdle();
  EXPECT_TRUE(w.Core->ServerRunning(TClientType::Homebrew));

  w.Tray()->ShowAction()->trigger();
  EXPECT_TRUE(w.isVisible());
  // Opened in the tray, closing puts it back there; the server goes on.
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.Core->ServerRunning(TClientType::Homebrew));
  // Shown again first, so that the hidden window below is the work of Quit and not of the close
  // before it.
  w.Tray()->ShowAction()->trigger();
  EXPECT_TRUE(w.isVisible());
  w.Tray()->QuitAction()->trigger();
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(dialogs.Errors.isEmpty()) << dialogs.Errors.join(';').toStdString();
}

TEST(TrayTest, PairAConsoleShowsTheSettingsPageWithANewCode) {
  TUserFolder user;
  TWindowOptions window;
  window.TrayAvailable = true;
  window.StartMinimised = true;
  TFakeDialogs dialogs;
  TForm1 w(TWindowFixture::Options(false), &dialogs, window);
  ASSERT_NE(w.Tray(), nullptr);
  w.Launch();
  ASSERT_FALSE(w.isVisible());
  w.SideMenu().List()->setCurrentRow(1);
  // Kept so that the code after the action can be compared with it: pairing must make a new one,
  // not show the old one again.
  const std::string before = w.Core->PairingGate().Code();
  EXPECT_EQ(w.Tray()->PairAction()->text(), QStringLiteral("Pair a console…"));
  w.Tray()->PairAction()->trigger();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.CurrentPage(), &w.SettingsPage());
  const std::string code = w.Core->PairingGate().Code();
  ASSERT_EQ(code.size(), 8u);
  EXPECT_NE(code, before);
  // The label shows the code in the form GroupedCode gives it, so the search is for that form and
  // not for the eight plain characters.
  EXPECT_TRUE(w.SettingsPage().PairingLabel()->text().contains(QString::fromStdString(GroupedCode(code))))
      << w.SettingsPage().PairingLabel()->text().toStdString();
  // Greyed like the window's button while any console is accepted.
  w.SettingsPage().AnyConsoleBox()->setChecked(true);
  EXPECT_FALSE(w.Tray()->PairAction()->isEnabled());
}

TEST(TrayTest, ClosingQuitsUnlessTheUserChoseTheTray) {
  TUserFolder user;
  TWindowOptions window;
  window.TrayAvailable = true;
  TFakeDialogs dialogs;
  TForm1 w(TWindowFixture::Options(false), &dialogs, window);
  w.Launch();
  ASSERT_TRUE(w.isVisible());
  ASSERT_TRUE(w.SettingsPage().CloseToTrayBox()->isEnabled());
  QTest::mouseClick(w.SettingsPage().CloseToTrayBox(), Qt::LeftButton);
  // Qt's close() returns false when the window refuses the close event, which tells keeping it in
  // the tray from really closing.
  EXPECT_FALSE(w.close()) << "kept in the tray";
  EXPECT_FALSE(w.isVisible());
  w.Tray()->ShowAction()->trigger();
  // The second click takes the choice back, so the same close() is now accepted.
  QTest::mouseClick(w.SettingsPage().CloseToTrayBox(), Qt::LeftButton);
  EXPECT_TRUE(w.close());
}

}  // namespace
}  // namespace kestrova
