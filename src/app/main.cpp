// Program entry: the command line, then the window (when there is a display) or the headless
// runner.

#include <iostream>
#include <string>
#include <vector>

#include "app/headless_options.h"
#include "app/headless_runner.h"
#include "app/headless_settings.h"
#include "system/command_line.h"
#include "system/stop_signal.h"
#ifdef KESTROVA_WITH_UI
#include "ui/window_main.h"
#endif

int main(int argc, char** argv) {
  using namespace kestrova;
  UseUtf8Console();
  THeadlessOptions options;
  try {
    options = ParseOptions(CommandLineArguments(argc, argv));
  } catch (const TOptionError& e) {
    std::cerr << "kestrova: " << e.what() << std::endl;
    return 2;
  }
  if (options.Help) {
    std::cout << UsageText();
    return 0;
  }
  if (options.Version) {
    std::cout << KESTROVA_VERSION << std::endl;
    return 0;
  }
  if (!options.SaveSettingsFile.empty()) return SaveSettingsAndExit(options, std::cerr);
  if (options.ForgetConsoles) return ForgetConsoles(std::cout, std::cerr);
  if (!options.Headless) {
#ifdef KESTROVA_WITH_UI
    if (!DisplayAvailable()) {
      std::cerr << "kestrova: no display to open the window on (DISPLAY or WAYLAND_DISPLAY); use --headless"
                << std::endl;
      return 2;
    }
    LeaveOwnConsole();
    TWindowOptions window;
    window.Debug = options.Debug;
    window.Output = options.Output;
    window.SettingsFile = options.SettingsFile;
    window.PointerSmoothing = options.PointerSmoothing;
    window.PointerCurve = options.PointerCurve;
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
