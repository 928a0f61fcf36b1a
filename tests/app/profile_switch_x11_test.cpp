// Switching profiles by the program in front, in this process: the core's own watcher on an Xvfb
// of the test's, with the windows of two test programs brought to the front by the test playing
// the window manager. Each report is served as a face serves it, on the test's thread.

#include "app/program_core.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

#include "app/preferences.h"
#include "xvfb_server.h"

// Xlib's macros clash with other headers, so X comes last.
#include "x11_windows.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kRacer = KESTROVA_FG_RACER;
const std::string kPuzzle = KESTROVA_FG_PUZZLE;

std::string ProfileText(const std::string& programs) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"Windows\">\n" +
         (programs.empty() ? "" : "  <Programs>" + programs + "</Programs>\n") + "</Setting>\n";
}

class ProfileSwitchX11 : public TX11DesktopTest {
 protected:
  void SetUp() override {
    TX11DesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::random_device random;
    Folder = fs::temp_directory_path() / ("kestrova-switch-" + std::to_string(random()));
    fs::create_directories(Folder / "profiles");
    Environment.Set("XDG_CONFIG_HOME", (Folder / "config").c_str());
    Options.ProfilesFolder = (Folder / "profiles").string();
    Write("Racing", ProfileText("<Program class=\"Racer\"/>"));
    Write("Puzzles", ProfileText("<Program exe=\"" + fs::path(kPuzzle).filename().string() + "\"/>"));
    Write("Quiet", ProfileText(""));
  }
  void TearDown() override {
    Core.reset();
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }

  void Write(const std::string& profile, const std::string& text) {
    std::ofstream(Folder / "profiles" / (profile + ".xml"), std::ios::binary) << text;
  }

  TProfileStart Start() {
    Core.reset();
    Core = std::make_unique<TProgramCore>(View, TConsoleSwitches::InPass, Warnings);
    Core->BindStartUpControls();
    TProfileEvents events;
    events.SwitchPending = [this] {
      std::lock_guard<std::mutex> lock(Lock);
      ++Pending;
      Woken.notify_all();
    };
    events.Activated = [this](const TProfileChange& change) { Changes.push_back(change); };
    Core->SetProfileEvents(std::move(events));
    return Core->OpenProfiles(Options, nullptr, true);
  }
  // Waits for the watcher's next report and serves it as a face does.
  bool Serve() {
    {
      std::unique_lock<std::mutex> lock(Lock);
      if (!Woken.wait_for(lock, 10s, [&] { return Pending > Served; })) return false;
      Served = Pending;
    }
    Core->ServeProfileSwitch();
    return true;
  }
  // Brings the window to the front and serves the report of it.
  bool Front(Window window) {
    Manager->Activate(window);
    return Serve();
  }

  fs::path Folder;
  TProgramOptions Options;
  TNullUpdateView View;
  std::ostringstream Warnings;
  std::unique_ptr<TProgramCore> Core;
  std::mutex Lock;
  std::condition_variable Woken;
  int Pending = 0, Served = 0;
  std::vector<TProfileChange> Changes;
};

TEST_F(ProfileSwitchX11, TheProgramInFrontPicksItsProfileElseDefault) {
  TWindowProgram racer(kRacer, {"racer", "Racer"});
  TWindowProgram puzzle(kPuzzle, {"puzzle", "Puzzle"});
  TWindowProgram other(kRacer, {"launcher", "RacerLauncher"});  // a class no profile names
  // A window of this very program (its _NET_WM_PID), of a class a profile names.
  TWindowProgram own(kRacer, {"racer", "Racer", std::to_string(::getpid())});
  ASSERT_TRUE(racer.Id && puzzle.Id && other.Id && own.Id);
  Manager->Activate(puzzle.Id);
  EXPECT_EQ(Start().Name, "Default");
  EXPECT_TRUE(Core->AutoSwitching());
  EXPECT_EQ(Core->AutoSwitchProblem(), "");
  ASSERT_TRUE(Serve());  // the program in front at the start counts
  EXPECT_EQ(Core->ActiveProfile(), "Puzzles");
  struct TStep {
    const char* Label;
    Window Front;
    const char* Active;
  };
  const TStep steps[] = {
      {"the racer's class", racer.Id, "Racing"},
      {"nothing in front keeps it", 0, "Racing"},
      {"the puzzle's file name", puzzle.Id, "Puzzles"},
      {"this program's own window keeps it", own.Id, "Puzzles"},
      {"a program no profile names", other.Id, "Default"},
      {"the racer again", racer.Id, "Racing"},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Label);
    ASSERT_TRUE(Front(step.Front));
    EXPECT_EQ(Core->ActiveProfile(), step.Active);
  }
  // Only the changes are told: Puzzles, Racing, Puzzles, Default, Racing.
  ASSERT_EQ(Changes.size(), 5u);
  EXPECT_EQ(Changes[0].Cause, TProfileCause::Program);
  EXPECT_EQ(Changes[0].Program, fs::path(kPuzzle).filename().string());
  EXPECT_EQ(Changes[1].Name, "Racing");
  EXPECT_EQ(Changes[1].Previous, "Puzzles");
  EXPECT_EQ(Changes[1].Program, fs::path(kRacer).filename().string());
  EXPECT_EQ(Changes[3].Name, "Default");
  EXPECT_EQ(Changes[3].Program, fs::path(kRacer).filename().string());
  EXPECT_EQ(Warnings.str(), "");
}

TEST_F(ProfileSwitchX11, AProfileNamedAtTheStartStaysUntilTheProgramInFrontChanges) {
  TWindowProgram racer(kRacer, {"racer", "Racer"});
  TWindowProgram puzzle(kPuzzle, {"puzzle", "Puzzle"});
  Manager->Activate(racer.Id);
  Options.Profile = "quiet";
  EXPECT_EQ(Start().Name, "Quiet");
  ASSERT_TRUE(Serve());
  EXPECT_EQ(Core->ActiveProfile(), "Quiet");
  ASSERT_TRUE(Front(puzzle.Id));
  EXPECT_EQ(Core->ActiveProfile(), "Puzzles");
  ASSERT_TRUE(Front(racer.Id));
  EXPECT_EQ(Core->ActiveProfile(), "Racing");
}

// On by default only while a profile names a program; the setting turns it on or off for good.
TEST_F(ProfileSwitchX11, SwitchingRunsWhileAProfileNamesAProgramOrTheSettingSaysSo) {
  TWindowProgram racer(kRacer, {"racer", "Racer"});
  fs::remove(Folder / "profiles" / "Racing.xml");
  fs::remove(Folder / "profiles" / "Puzzles.xml");
  Start();
  EXPECT_FALSE(Core->AutoSwitching());
  EXPECT_EQ(Core->AutoSwitchSetting(), std::nullopt);
  Core->SetProfilePrograms("Quiet", {{"", "Racer"}});
  EXPECT_TRUE(Core->AutoSwitching());
  ASSERT_TRUE(Serve());  // nothing in front as it began
  ASSERT_TRUE(Front(racer.Id));
  EXPECT_EQ(Core->ActiveProfile(), "Quiet");
  Core->SetAutoSwitch(false);
  EXPECT_FALSE(Core->AutoSwitching());
  EXPECT_EQ(Core->AutoSwitchSetting(), false);
  ASSERT_TRUE(Core->ActivateProfile("Default"));
  // No watcher: bringing the racer to the front again changes nothing.
  Manager->Activate(0);
  Manager->Activate(racer.Id);
  Manager->RoundTrips();
  Core->ServeProfileSwitch();
  EXPECT_EQ(Core->ActiveProfile(), "Default");
  Core->SetAutoSwitch(std::nullopt);
  EXPECT_TRUE(Core->AutoSwitching());
  Core->SetProfilePrograms("Quiet", {});
  EXPECT_FALSE(Core->AutoSwitching());
  Core->SetAutoSwitch(true);
  EXPECT_TRUE(Core->AutoSwitching());
}

TEST_F(ProfileSwitchX11, DesktopsWithoutSwitchingSayWhy) {
  struct TCase {
    const char* Label;
    const char* Display;
    const char* SessionType;
    std::string Problem;
  };
  const TCase cases[] = {
      {"no display", nullptr, nullptr, "Automatic switching needs an X11 desktop: no display is set."},
      {"Wayland", Server->Name.c_str(), "wayland",
       "Automatic switching needs an X11 desktop; on Wayland it is not available."},
      {"X11", Server->Name.c_str(), "x11", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TEnvironment environment;
    environment.Set("DISPLAY", c.Display);
    environment.Set("XDG_SESSION_TYPE", c.SessionType);
    Start();
    EXPECT_TRUE(Core->AutoSwitching());
    EXPECT_EQ(Core->AutoSwitchProblem(), c.Problem);
  }
}

}  // namespace
}  // namespace kestrova
