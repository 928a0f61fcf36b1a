#pragma once
// Saving the current mapping to a settings file and applying a settings file to it. Used by the
// headless runner and the window alike; dialogs and message boxes are the caller's.

#include <string>
#include <string_view>
#include <vector>

#include "controllers/controller_set.h"
#include "mapping/control_bindings.h"
#include "mapping/gamepad_motion.h"
#include "mapping/screen_regions.h"
#include "settings/profile_programs.h"
#include "settings/settings_document.h"

namespace kestrova {

// The parts of the program that a settings file describes.
struct TSettingsModel {
  TControllerSet& Controllers;
  TControlBindings& Bindings;
  TScreenRegions& Regions;
  // Gyro aiming and the trackpad; optional.
  TGamePadMotion* Motion = nullptr;
  // The programs that select a profile (the file's Programs element); only profiles have them.
  std::vector<TProfileProgram>* Programs = nullptr;
};

// The operating system name written into every file, on every system: the one the Windows
// program requires. Keyboard codes are Windows key-data words on every system, so a file is the
// same whichever system wrote it.
inline constexpr const char* SettingsOs = "Windows";

// Whether a file with this os attribute is applied: "Windows" and "Linux" (any case, blanks
// around them ignored) and no name at all (os absent or empty). Any other name is a system whose
// key codes this program does not know.
bool SettingsOsApplies(std::string_view os);

// Appends one Button (name, code) per bound control of the controller, in control order, with
// its turbo and its Layer children when it has them.
void WriteControllerButtons(const TControlBindings& bindings, const TController& controller,
                            const TXMLButtonTypeList& buttons);

// Applies the Button elements in document order: the first control with exactly that name gets
// the code, turbo and layer codes if it is a button and is bound (a Button without turbo or
// layers takes them away); other elements are ignored. A value that does not convert or cannot
// be kept (a turbo out of 1 to 30 or of a code that cannot repeat, a layer out of 1 to 4, an
// unknown code of the layer and profile range) throws TSettingsConversionError; the elements
// before it stay applied.
void ReadControllerButtons(TControlBindings& bindings, const TController& controller,
                           const TXMLButtonTypeList& buttons);

// The whole mapping as a document: GamePad, Wii Remotes 1-4 with Nunchuk and Classic Controller,
// GameCube and Wii U Pro controllers 1-4, a Box per screen region (rectangle in GamePad pixels,
// twice the preview units), the GamePad's Motion (gyro aiming and trackpad), and the Programs
// when the model has some.
TSettingsDocument BuildSettingsDocument(const TSettingsModel& model);
// Builds and writes the file (atomically, see TSettingsDocument::SaveToFile). Changes nothing.
void SaveSettings(const TSettingsModel& model, const std::string& fileName);

struct TSettingsLoadResult {
  // False when the file names a system whose files are not applied: nothing was changed.
  bool Applied = false;
  // The os attribute as found, empty when absent.
  std::string Os;
  // Why it was not applied, for telling the user ("it is for ..."); empty when applied.
  std::string Refusal;
  // The region to select after the load: the first enabled one, null when there is none (hide
  // the selection frame).
  TScreenRegion* SelectedRegion = nullptr;
};

// Applies a parsed document. Throws TSettingsConversionError at the first attribute that does
// not convert; what was applied before stays (regions created so far remain). The Programs are
// read (and checked) first, and only when the model takes them.
TSettingsLoadResult ApplySettingsDocument(TSettingsModel& model, const TSettingsDocument& document);
// Reads and applies a file. A file that cannot be read, is not well-formed or is not a settings
// file throws TSettingsError before anything is changed.
TSettingsLoadResult LoadSettings(TSettingsModel& model, const std::string& fileName);

}  // namespace kestrova
