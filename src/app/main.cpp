// Program entry: the command line, then the window (when there is a display) or the headless
// runner.

#include <iostream>
#include <string>
#include <vector>

#include "app/headless_options.h"
#include "app/headless_runner.h"
#include "app/headless_settings.h"
#include "app/preferences.h"
#include "system/command_line.h"
#include "system/stop_signal.h"
#ifdef KESTROVA_WITH_UI
#include "ui/window_main.h"
#endif

int main(int argc, char** argv) {
  using namespace kestrova;
  UseUtf8Console();
  // The user's preferences first; the command line overrides them for this run.
  TPreferences preferences(DefaultPreferencesFile());
  std::string preferencesNote = preferences.Load();
  THeadlessOptions remembered;
  if (preferencesNote.empty()) preferencesNote = preferences.ApplyTo(remembered);
  THeadlessOptions options;
  try {
    options = ParseOptions(CommandLineArguments(argc, argv), remembered);
  } catch (const TOptionError& e) {
    std::cerr << "kestrova: " << e.what() << std::endl;
    return 2;
  }
  // The last settings file may have gone since; only one named on the command line must load.
  options.SettingsRequired = remembered.SettingsFile.empty() || options.SettingsFile != remembered.SettingsFile;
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
  if (!preferencesNote.empty()) std::cerr << "kestrova: " << preferencesNote << std::endl;
  if (options.ForgetConsoles) return ForgetConsoles(std::cout, std::cerr);
  if (!options.Headless) {
#ifdef KESTROVA_WITH_UI
    if (!DisplayAvailable()) {
      std::cerr << "kestrova: no display to open the window on (DISPLAY or WAYLAND_DISPLAY); use --headless"
                << std::endl;
      return 2;
    }
    LeaveOwnConsole();
    TWindowOptions window = WindowOptions(options, &preferences);
    window.PreferencesNote = preferencesNote;
    return RunWindow(argc, argv, window);
#else
    std::cerr << "kestrova: this build has no window; running headless" << std::endl;
#endif
  }
  PrepareStopSignals();
  try {
    return RunHeadless(options, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "kestrova: " << e.what() << std::endl;
    return 1;
  }
}
