// The window over the profiles: the one it starts with (--profile), the tray's Profiles submenu
// that lists them with the active one checked and switches, the views that follow a switch from
// anywhere, and what it says where the program in front cannot be followed.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/preferences.h"
#include "intake/circular_buffer.h"
#include "window_fixture.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

constexpr AssignmentCode KeyY = 1376256;

struct TProfilesFixture {
  TProfilesFixture() {
    fs::create_directories(Folder());
    // Game: A types Y and the touch screen is a trackpad.
    std::ofstream(Folder() / "Game.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"Windows\">\n  <WiiUGamePad><Button name=\"A\" "
           "value=\"1376256\"/><Motion><Trackpad enabled=\"true\" sensitivity=\"2\"/></Motion></WiiUGamePad>\n"
           "</Setting>\n";
    std::ofstream(Folder() / "Rock & Roll.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"Windows\"/>\n";
  }
  fs::path Folder() const { return fs::path(User.Path) / "kestrova" / "profiles"; }
  TProgramOptions Options() const {
    TProgramOptions options = TWindowFixture::Options(false);
    options.ProfilesFolder = Folder().string();
    return options;
  }
  TWindowOptions Window() const {
    TWindowOptions window;
    window.TrayAvailable = true;
    window.StartMinimised = true;
    return window;
  }
  // The tray's profile entries: text and whether checked.
  static std::vector<std::pair<QString, bool>> Entries(const TTray& tray) {
    std::vector<std::pair<QString, bool>> entries;
    for (QAction* action : tray.ProfilesMenu()->actions()) entries.emplace_back(action->text(), action->isChecked());
    return entries;
  }
  static QAction* Entry(const TTray& tray, const QString& text) {
    for (QAction* action : tray.ProfilesMenu()->actions())
      if (action->text() == text) return action;
    return nullptr;
  }
  static AssignmentCode CodeOfA(TForm1& w) {
    for (const auto& control : w.Controllers().GamePad->Controls)
      if (control->Name == "A") return w.Core->Bindings().Find(control.get())->Code;
    return 0;
  }
  static bool Told(const TForm1& w, const std::string& text) {
    for (const TBoardMessage& message : w.Messages.Newest())
      if (message.Text == text) return true;
    return false;
  }

  TUserFolder User;
  TFakeDialogs Dialogs;
};

TEST(ProfilesWindowTest, TheTrayListsTheProfilesAndSwitchesThem) {
  TProfilesFixture f;
  TForm1 w(f.Options(), &f.Dialogs, f.Window());
  ASSERT_NE(w.Tray(), nullptr);
  EXPECT_FALSE(w.Tray()->ProfilesAction()->isVisible()) << "no profiles before they are opened";
  w.Launch();
  EXPECT_TRUE(w.Tray()->ProfilesAction()->isVisible());
  EXPECT_EQ(w.Tray()->ProfilesAction()->text(), "Profiles");
  using TEntries = std::vector<std::pair<QString, bool>>;
  EXPECT_EQ(TProfilesFixture::Entries(*w.Tray()),
            (TEntries{{"Default", true}, {"Game", false}, {"Rock && Roll", false}}));
  EXPECT_TRUE(TProfilesFixture::Told(w, "Profile \"Default\" is active."));

  TProfilesFixture::Entry(*w.Tray(), "Game")->trigger();
  EXPECT_EQ(w.Core->ActiveProfile(), "Game");
  EXPECT_EQ(TProfilesFixture::Entries(*w.Tray()),
            (TEntries{{"Default", false}, {"Game", true}, {"Rock && Roll", false}}));
  // The views show the profile's settings.
  EXPECT_EQ(TProfilesFixture::CodeOfA(w), KeyY);
  EXPECT_TRUE(w.GamePadPage().Motion().CheckBoxTrackpad->isChecked());
  EXPECT_TRUE(TProfilesFixture::Told(w, "Profile \"Game\" is active."));

  // A switch that does not come from the tray (a console's code, the program in front) shows too.
  ASSERT_TRUE(w.Core->NextProfile(TProfileCause::Console));
  EXPECT_EQ(w.Core->ActiveProfile(), "Rock & Roll");
  EXPECT_FALSE(w.GamePadPage().Motion().CheckBoxTrackpad->isChecked());
  EXPECT_EQ(TProfilesFixture::CodeOfA(w), 1966080u);
  EXPECT_EQ(TProfilesFixture::Entries(*w.Tray()),
            (TEntries{{"Default", false}, {"Game", false}, {"Rock && Roll", true}}));
  EXPECT_TRUE(TProfilesFixture::Told(w, "Profile \"Rock & Roll\" is active (chosen on a console)."));

  // A new profile joins the menu.
  w.Core->CreateProfile("Racing");
  ASSERT_TRUE(QTest::qWaitFor([&] { return TProfilesFixture::Entry(*w.Tray(), "Racing") != nullptr; }, 3000));
  EXPECT_TRUE(f.Dialogs.Errors.isEmpty()) << f.Dialogs.Errors.join(';').toStdString();
}

// A console's Next profile: the pass that sees it runs on the thread that handed the text in, and
// the switch, which replaces what the GamePad page shows, is made on the window's thread.
TEST(ProfilesWindowTest, AConsolesProfileCodeSwitchesOnTheWindowsThread) {
  TProfilesFixture f;
  TForm1 w(f.Options(), &f.Dialogs, f.Window());
  w.Launch();
  ASSERT_EQ(w.Core->ActiveProfile(), "Default");
  TGameControl* b = nullptr;
  for (const auto& control : w.Controllers().GamePad->Controls)
    if (control->Name == "B") b = control.get();
  ASSERT_TRUE(w.Core->Bindings().SetAssignment(b, codes::NextProfile));
  std::thread console([] { ThreadedStringQueue->Push(R"({"wiiUGamePad":{"hold":16384}})"); });
  console.join();
  // While this thread handles no events the pass has run, and the switch waits for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(w.Core->ActiveProfile(), "Default");
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Core->ActiveProfile() == "Game"; }, 5000));
  EXPECT_TRUE(w.GamePadPage().Motion().CheckBoxTrackpad->isChecked());
  EXPECT_EQ(TProfilesFixture::CodeOfA(w), KeyY);
  EXPECT_TRUE(TProfilesFixture::Told(w, "Profile \"Game\" is active (chosen on a console)."));
  EXPECT_TRUE(TProfilesFixture::Entry(*w.Tray(), "Game")->isChecked());
  std::thread release([] { ThreadedStringQueue->Push(R"({"wiiUGamePad":{"hold":0}})"); });
  release.join();
  QTest::qWait(100);
  EXPECT_EQ(w.Core->ActiveProfile(), "Game") << "one press, one switch";
  EXPECT_TRUE(f.Dialogs.Errors.isEmpty()) << f.Dialogs.Errors.join(';').toStdString();
}

// The profile bar stands in the side panel beside every page, follows a switch made elsewhere,
// tells what it did, and the switching box goes to the preferences.
TEST(ProfilesWindowTest, TheProfileBarBesideThePagesFollowsAndIsRemembered) {
  TProfilesFixture f;
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "Kestrova.conf";
  {
    TPreferences preferences(file);
    TWindowOptions window = f.Window();
    window.Preferences = &preferences;
    TForm1 w(f.Options(), &f.Dialogs, window);
    w.Launch();
    TProfileBar& bar = w.ProfileBar();
    EXPECT_EQ(bar.parentWidget(), &w.SideMenu());
    EXPECT_EQ(bar.ProfileBox()->currentText(), "Default");
    TProfilesFixture::Entry(*w.Tray(), "Game")->trigger();
    EXPECT_EQ(bar.ProfileBox()->currentText(), "Game");
    EXPECT_TRUE(bar.RenameButton()->isEnabled());

    f.Dialogs.Texts = {QStringLiteral("Racing")};
    bar.NewButton()->click();
    EXPECT_EQ(w.Core->ActiveProfile(), "Racing");
    EXPECT_TRUE(TProfilesFixture::Entry(*w.Tray(), "Racing")->isChecked());
    EXPECT_TRUE(TProfilesFixture::Told(w, "Profile \"Racing\" was made with the start-up assignments."));
    EXPECT_TRUE(TProfilesFixture::Told(w, "Profile \"Racing\" is active."));
    EXPECT_EQ(TProfilesFixture::CodeOfA(w), 1966080u);

    bar.AutoSwitchBox()->click();
    EXPECT_TRUE(w.Core->AutoSwitching());
    EXPECT_TRUE(f.Dialogs.Errors.isEmpty()) << f.Dialogs.Errors.join(';').toStdString();
  }  // closing writes what waits
  TPreferences preferences(file);
  ASSERT_NO_THROW(preferences.Load());
  EXPECT_EQ(preferences.Get("auto-switch"), "on");
  EXPECT_EQ(preferences.Get(TPreferences::LastProfile), "Racing");
}

// The assignment menu's Profile n entries name the profile at that place, and only as many are
// offered as there are profiles.
TEST(ProfilesWindowTest, TheAssignmentMenuNamesTheProfilesByTheirPlace) {
  TProfilesFixture f;
  TForm1 w(f.Options(), &f.Dialogs, f.Window());
  auto shown = [&] {
    QStringList texts;
    for (QAction* entry : w.AssignmentPopup()->actions()) {
      if (!entry->menu() || entry->text() != "Profiles") continue;
      for (QAction* action : entry->menu()->actions())
        if (action->isVisible() && !action->isSeparator()) texts << action->text();
    }
    return texts;
  };
  EXPECT_EQ(shown().size(), 18) << "before the profiles are opened: all 16 places";
  w.Launch();
  EXPECT_EQ(shown(), (QStringList{"Next profile", "Previous profile", "Profile 1 (Default)", "Profile 2 (Game)",
                                  "Profile 3 (Rock && Roll)"}));
  w.Core->CreateProfile("Racing");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown().size() == 6; }, 3000));
  EXPECT_EQ(shown()[4], "Profile 3 (Racing)");
  EXPECT_EQ(shown()[5], "Profile 4 (Rock && Roll)");
}

TEST(ProfilesWindowTest, AChoiceThatCannotBeMadeSaysWhyAndTheCheckStays) {
  TProfilesFixture f;
  TForm1 w(f.Options(), &f.Dialogs, f.Window());
  w.Launch();
  // The active profile's changes cannot be written: something is in the way of its file.
  fs::remove(f.Folder() / "Default.xml");
  fs::create_directories(f.Folder() / "Default.xml" / "in the way");
  for (const auto& control : w.Controllers().GamePad->Controls)
    if (control->Name == "B") w.Core->Bindings().SetAssignment(control.get(), KeyY);
  TProfilesFixture::Entry(*w.Tray(), "Game")->trigger();
  EXPECT_EQ(w.Core->ActiveProfile(), "Default");
  ASSERT_EQ(f.Dialogs.Errors.size(), 1) << f.Dialogs.Errors.join(";").toStdString();
  EXPECT_TRUE(f.Dialogs.Errors[0].startsWith("The profile \"Default\" could not be saved (")) << f.Dialogs.Errors.join(";").toStdString();
  EXPECT_TRUE(TProfilesFixture::Entry(*w.Tray(), "Default")->isChecked());
  EXPECT_FALSE(TProfilesFixture::Entry(*w.Tray(), "Game")->isChecked());
  fs::remove_all(f.Folder() / "Default.xml");
}

TEST(ProfilesWindowTest, TheWindowStartsWithTheProfileTheCommandLineNames) {
  TProfilesFixture f;
  TProgramOptions options = f.Options();
  options.Profile = "GAME";
  {
    TForm1 w(options, &f.Dialogs, f.Window());
    w.Launch();
    EXPECT_EQ(w.Core->ActiveProfile(), "Game");
    EXPECT_EQ(TProfilesFixture::CodeOfA(w), KeyY);
    EXPECT_TRUE(w.GamePadPage().Motion().CheckBoxTrackpad->isChecked());
    EXPECT_TRUE(TProfilesFixture::Entry(*w.Tray(), "Game")->isChecked());
  }
  options.Profile = "Chess";
  TForm1 w(options, &f.Dialogs, f.Window());
  try {
    w.Launch();
    ADD_FAILURE() << "launched";
  } catch (const TOptionError& e) {
    EXPECT_EQ(std::string(e.what()),
              "--profile: there is no profile named \"Chess\" (there are \"Default\", \"Game\", \"Rock & Roll\")");
  }
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.Core->ServerRunning(TClientType::InternetBrowser));
}

TEST(ProfilesWindowTest, OnWaylandTheWindowSaysThatSwitchingIsNotAvailable) {
  TProfilesFixture f;
  std::ofstream(f.Folder() / "Game.xml")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"Windows\"><Programs><Program exe=\"game.exe\"/>"
         "</Programs></Setting>\n";
  const char* old = std::getenv("XDG_SESSION_TYPE");
  const std::string saved = old ? old : "";
  setenv("XDG_SESSION_TYPE", "wayland", 1);
  TForm1 w(f.Options(), &f.Dialogs, f.Window());
  w.Launch();
  if (old)
    setenv("XDG_SESSION_TYPE", saved.c_str(), 1);
  else
    unsetenv("XDG_SESSION_TYPE");
  EXPECT_TRUE(w.Core->AutoSwitching());
  EXPECT_TRUE(TProfilesFixture::Told(w, "Automatic switching needs an X11 desktop; on Wayland it is not available."));
}

}  // namespace
}  // namespace kestrova
