// The settings loader: a settings file is outside input (shared, downloaded, hand-edited).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "controllers/controller_set.h"
#include "mapping/control_bindings.h"
#include "mapping/screen_regions.h"
#include "mapping/startup_bindings.h"
#include "settings/settings_document.h"
#include "settings/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrova;
  TControllerSet controllers;
  TControlBindings bindings;
  TScreenRegions regions(bindings);
  BindStartUpControls(bindings, controllers);
  TGamePadMotion motion;
  std::vector<TProfileProgram> programs;  // as a profile reads it
  TSettingsModel model{controllers, bindings, regions, &motion, &programs};
  try {
    const TSettingsDocument document =
        ParseSettingsText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xml");
    ApplySettingsDocument(model, document);
    // What was loaded can be written again.
    BuildSettingsDocument(model).ToText();
  } catch (const TSettingsError&) {
    // A file that is not settings is refused with a message: fine.
  }
  regions.RemoveAll();
  return 0;
}
