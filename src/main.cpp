// Program entry: the command line, then the window (when there is a display) or the headless
// runner.

#include <iostream>
#include <string>
#include <vector>

#include "app/program_options.h"
#include "app/headless_runner.h"
#include "app/headless_settings.h"
#include "app/preferences.h"
#include "settings/current_settings.h"
#include "settings/profiles.h"
#include "system/command_line.h"
#include "system/utf8_path.h"
#include "system/single_instance.h"
#include "system/stop_signal.h"
#include "system/user_folders.h"
#ifdef KESTROVA_WITH_UI
#include "ui/window_main.h"
#endif

namespace {

constexpr const char* AnotherWindowRunsText =
    "Kestrova is already running in a window on this PC. Quit it (its tray menu has Quit) before starting "
    "another copy.";
constexpr const char* AnotherCopyRunsText =
    "Another copy of Kestrova is already running on this PC without a window (from a Command Prompt or at "
    "sign-in). Stop it before starting another copy.";

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrova;
  UseUtf8Console();
  // The user's preferences first; the command line overrides them for this run.
  TPreferences preferences(DefaultPreferencesFile());
  std::string preferencesNote;
  TProgramOptions remembered;
  try {
    preferences.Load();
    preferencesNote = preferences.ApplyTo(remembered);
  } catch (const std::exception& e) {
    preferencesNote = e.what();
  }
  TProgramOptions options;
  try {
    options = ParseOptions(CommandLineArguments(argc, argv), remembered);
  } catch (const TOptionError& e) {
    UseParentConsole();
    std::cerr << "kestrova: " << e.what() << std::endl;
    return 2;
  }
  // The last settings file may have gone since; only one named on the command line must load.
  options.SettingsRequired = remembered.SettingsFile.empty() || options.SettingsFile != remembered.SettingsFile;
#ifdef KESTROVA_WITH_UI
  const bool window = !options.Headless && !options.Help && !options.Version && options.SaveSettingsFile.empty() &&
                      !options.ForgetConsoles && !options.ListProfiles;
#else
  const bool window = false;
#endif
  if (!window) UseParentConsole();
  if (options.Help) {
    std::cout << UsageText();
    return 0;
  }
  if (options.Version) {
    std::cout << KESTROVA_VERSION << std::endl;
    return 0;
  }
  if (!options.SaveSettingsFile.empty()) {
    // Only a settings file named here goes into the new one.
    if (!options.SettingsRequired) options.SettingsFile.clear();
    return SaveSettingsAndExit(options, std::cerr);
  }
  if (!UserConfigFolder().empty()) options.ProfilesFolder = Utf8FromPath(DefaultProfilesFolder());
  options.CurrentSettingsFile = Utf8FromPath(DefaultCurrentSettingsFile());
  if (!preferencesNote.empty()) std::cerr << "kestrova: " << preferencesNote << std::endl;
  if (options.ForgetConsoles) return ForgetConsoles(std::cout, std::cerr);
  if (options.ListProfiles) return ListProfiles(options, &preferences, std::cout, std::cerr);
  // One copy per session where the system asks for it: a second window start brings the first
  // to the front.
  TOtherCopy other = TOtherCopy::None;
  std::unique_ptr<TSingleInstance> instance = TSingleInstance::Claim(window, other);
  if (!instance) {
    if (window && other == TOtherCopy::Window && TSingleInstance::WakeRunningWindow()) return 0;
    const std::string text = other == TOtherCopy::Window ? AnotherWindowRunsText : AnotherCopyRunsText;
#ifdef KESTROVA_WITH_UI
    if (window) return ShowStartProblem(argc, argv, text);
#endif
    std::cerr << "kestrova: " << text << std::endl;
    return 1;
  }
  if (!options.Headless) {
#ifdef KESTROVA_WITH_UI
    if (!DisplayAvailable()) {
      std::cerr << "kestrova: no display to open the window on (DISPLAY or WAYLAND_DISPLAY); use --headless"
                << std::endl;
      return 2;
    }
    LeaveOwnConsole();
    TWindowOptions window = WindowOptionsFrom(&preferences);
    window.PreferencesNote = preferencesNote;
    return RunWindow(argc, argv, options, window, *instance);
#else
    std::cerr << "kestrova: this build has no window; running headless" << std::endl;
#endif
  }
  PrepareStopSignals();
  try {
    return RunHeadless(options, &preferences, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "kestrova: " << e.what() << std::endl;
    return 1;
  }
}
