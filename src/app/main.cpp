// Program entry: the command line, then the headless runner.

#include <iostream>
#include <string>
#include <vector>

#include "app/headless_options.h"
#include "app/headless_runner.h"
#include "app/headless_settings.h"

int main(int argc, char** argv) {
  using namespace kestrova;
  THeadlessOptions options;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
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
  if (!options.Headless) std::cerr << "kestrova: this build has no window; running headless" << std::endl;
  BlockStopSignals();
  try {
    return RunHeadless(options, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "kestrova: " << e.what() << std::endl;
    return 1;
  }
}
