/*
 * Loads and saves the settings file for a run driven by the command line. SaveSettingsAndExit
 * builds a model of its own, gives it the start-up assignments, sends it through LoadStartSettings
 * and writes the result. Both report on err, and their return value tells the caller whether to go
 * on or which status to end with.
 */
#include "app/headless_settings.h"

#include <ostream>

#include "mapping/startup_bindings.h"

namespace kestrova {

bool LoadStartSettings(const TProgramOptions& options, TSettingsModel& model, std::ostream& err) {
  if (options.SettingsFile.empty()) return true;
  const std::string& file = options.SettingsFile;
  try {
    TSettingsLoadResult result = LoadSettings(model, file);
    if (!result.Applied) {
      // A refusal is no failure: the run goes on with the assignments it had, so the result is
      // true.
      err << "kestrova: the settings file \"" << file << "\" was not applied: " << result.Refusal
          << "; the start-up assignments stay" << std::endl;
      return true;
    }
    err << "kestrova: settings loaded from \"" << file << "\" (" << model.Regions.size() << " screen regions";
    if (model.Motion) {
      const TMotionSettings& motion = model.Motion->Settings();
      if (motion.GyroTarget != TGyroTarget::Off) err << ", gyro aiming: " << GyroTargetName(motion.GyroTarget);
      if (motion.Trackpad) err << ", touch screen as trackpad";
    }
    err << ")" << std::endl;
    return true;
  } catch (const TSettingsConversionError& e) {
    // The model may hold half a file by now, so this fails even when SettingsRequired is false.
    err << "kestrova: the settings file \"" << file << "\" was applied only up to an error: " << e.what()
        << std::endl;
  } catch (const std::exception& e) {
    err << "kestrova: " << e.what() << std::endl;
    if (!options.SettingsRequired) {
      err << "kestrova: the last settings file of the preferences is not used; the start-up assignments stay"
          << std::endl;
      return true;
    }
  }
  return false;
}

int SaveSettingsAndExit(const TProgramOptions& options, std::ostream& err) {
  TControllerSet controllers;
  // Declared before regions, which is built on it and must be destroyed first.
  TControlBindings bindings;
  TScreenRegions regions(bindings);
  TGamePadMotion motion;
  BindStartUpControls(bindings, controllers);
  TSettingsModel model{controllers, bindings, regions, &motion};
  // Returning here leaves the target file untouched when loading failed.
  if (!LoadStartSettings(options, model, err)) return 2;
  try {
    SaveSettings(model, options.SaveSettingsFile);
  } catch (const std::exception& e) {
    err << "kestrova: " << e.what() << std::endl;
    return 1;
  }
  err << "kestrova: settings saved to \"" << options.SaveSettingsFile << "\"" << std::endl;
  return 0;
}

}  // namespace kestrova
