/*
 * Converts the live settings model to a settings document and back. Saving builds a new document
 * and fills it element by element; because accessors append on first use, the order of the write
 * calls is the order in the file. Loading checks the system name first, then applies programs,
 * controller buttons, regions and motion to the model. Buttons and screen boxes share one path in
 * both directions for their code, turbo rate and layers. A value that reads but cannot be kept
 * ends the load with an exception, while an unsuitable system is reported in the result.
 */
#include "settings/settings_store.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "text/ascii_case.h"

namespace kestrova {
namespace {

// How a message names a code: "'Mouse X+' (1)".
std::string Named(AssignmentCode code) {
  // An empty name gives "nothing (0)". When the name is merely the number, it is printed once,
  // without quotes or a repeat in brackets.
  const std::string name = AssignmentName(code);
  const std::string number = std::to_string(code);
  return name.empty() ? "nothing (0)" : name == number ? number : "'" + name + "' (" + number + ")";
}

// Any 32 bits are a code, as they always were; but in the layer and profile range only the codes
// that name a layer or profile action.
AssignmentCode CheckedCode(const TXMLElement& element, int32_t value) {
  // The file holds a signed integer and the range tests work on codes, so the conversion comes
  // first. The message prints the integer as the file has it. Refuse does not return, so only
  // codes that can be kept reach the return.
  const AssignmentCode code = SettingsIntegerToCode(value);
  if (IsConsoleCode(code) && !IsKnownConsoleCode(code))
    element.Refuse("value", "'" + std::to_string(value) + "' is no layer or profile code");
  return code;
}

// What a Button or Box gives its control besides the base code.
struct TBindingExtras {
  // 0 means no turbo, which is also what ReadTurbo gives for an absent attribute.
  uint8_t Turbo = 0;
  struct TLayer {
    // Code is 0 by default, so it cannot show by itself whether the element had a Layer child for
    // this layer. ApplyExtras skips the entries where this is false.
    bool Set = false;
    AssignmentCode Code = 0;
    uint8_t Turbo = 0;
  };
  // Layer n is at index n - 1; the base code is not among them.
  std::array<TLayer, codes::LayerCount> Layers{};
};

// A template because the binding and layer wrappers each declare their own HasTurbo and Turbo. The
// code passed must be the one the rate belongs to: the base code for a Button or Box, the layer's
// own code for a Layer.
template <class TElement>
uint8_t ReadTurbo(const TElement& element, AssignmentCode code) {
  if (!element.HasTurbo()) return 0;
  const int32_t rate = element.Turbo(TurboMinRate, TurboMaxRate);
  if (!TakesTurbo(code))
    element.Refuse("turbo", "turbo " + std::to_string(rate) + " cannot repeat " + Named(code) +
                                ": only keys, mouse buttons and joystick and pad buttons repeat");
  return static_cast<uint8_t>(rate);
}

// Read and checked whole before any of it is applied.
TBindingExtras ReadExtras(const TXMLBindingType& element, AssignmentCode base) {
  TBindingExtras extras;
  extras.Turbo = ReadTurbo(element, base);
  for (TXMLLayerType layer : element.Layer()) {
    // Number throws outside 1 to LayerCount, which keeps the index n - 1 below within the array.
    const int32_t n = layer.Number(1, codes::LayerCount);
    const AssignmentCode code = CheckedCode(layer, layer.Value());
    // The whole entry is replaced, turbo included: a second Layer with n="2" and no turbo also
    // drops the rate of the first.
    extras.Layers[static_cast<size_t>(n - 1)] = {true, code, ReadTurbo(layer, code)};  // a later one wins
  }
  return extras;
}

// An element without turbo or layers means none: what the control had before goes.
void ApplyExtras(TControlBindings& bindings, TGameControl* control, const TBindingExtras& extras) {
  // Needed because the loop below skips layers that are not set; without it their old codes and
  // rates would stay.
  bindings.ClearLayersAndTurbo(control);
  // Layer 0 stands for the base binding here; the file's layers start at 1.
  bindings.SetTurbo(control, 0, extras.Turbo);
  for (int n = 1; n <= codes::LayerCount; ++n) {
    const TBindingExtras::TLayer& layer = extras.Layers[static_cast<size_t>(n - 1)];
    if (!layer.Set) continue;
    bindings.SetLayerCode(control, n, layer.Code);
    bindings.SetTurbo(control, n, layer.Turbo);
  }
}

// Nothing at all for a binding without turbo and layers, so its element is as it always was.
void WriteExtras(const TControlBinding& binding, const TXMLBindingType& element) {
  if (binding.Turbo != 0) element.SetTurbo(binding.Turbo);
  for (int n = 1; n <= codes::LayerCount; ++n) {
    // A layer without its own code gets no element, and reading takes a missing element as not
    // set, so the fall-through survives a save and load.
    if (!binding.HasLayerCode(n)) continue;
    // Layer() is a view of the element's own children, not a container element, so Add appends
    // straight to the Button or Box.
    const TXMLLayerType layer = element.Layer().Add();
    layer.SetNumber(n);
    layer.SetValue(CodeToSettingsInteger(binding.CodeIn(n)));
    if (binding.TurboIn(n) != 0) layer.SetTurbo(binding.TurboIn(n));
  }
}

// The remote's own buttons are written first, so they stand before Extensions. The second
// Extensions() call finds the container the first one appended. The two type names must stay the
// same as those ApplySettingsDocument compares with.
void WriteWiiRemote(const TControlBindings& bindings, const TWiiRemote& remote, const TXMLWiiRemoteType& element) {
  WriteControllerButtons(bindings, remote, element.Button());
  TXMLExtensionType nunchuk = element.Extensions().Add();
  nunchuk.SetType("Nunchuk");
  WriteControllerButtons(bindings, *remote.Nunchuk, nunchuk.Button());
  TXMLExtensionType classic = element.Extensions().Add();
  classic.SetType("ClassicController");
  WriteControllerButtons(bindings, *remote.Classic, classic.Button());
}

void WriteRegions(const TSettingsModel& model, const TXMLWiiUGamePadType& pad) {
  for (const auto& region : model.Regions.Regions()) {
    const TControlBinding* binding = model.Bindings.Find(region->Control);
    // The code, turbo and layers are kept in the bindings under the region's control, not in the
    // region; without a binding there is nothing to write as its value.
    if (!binding) continue;
    TXMLBoxType box = pad.Screen().Add();
    box.SetName(region->Name);
    box.SetValue(CodeToSettingsInteger(binding->Code));
    box.SetEnabled(region->Enabled);
    box.SetCaption(region->Caption);
    TXMLRectType rect = box.Rect();
    // The model keeps preview pixels and the file twice that: a Left of 100 is stored as 200.
    // RegionCoordinate scales back on loading.
    rect.SetLeft(region->Rect.Left * 2.0f);
    rect.SetTop(region->Rect.Top * 2.0f);
    rect.SetRight(region->Rect.Right * 2.0f);
    rect.SetBottom(region->Rect.Bottom * 2.0f);
    // Comes after Rect() so that the Layer children follow the Rect element.
    WriteExtras(*binding, box);
  }
}

// The controller numbered by a file's order attribute, or null when the order is not 1 to 4.
template <class TArray>
auto Numbered(const TArray& controllers, int32_t order) -> decltype(controllers[0].get()) {
  // Tested while still signed: order 0 would otherwise turn into a huge index. Order 1 gives index
  // 0. The pointer returned is still owned by the array.
  if (order < 1 || order > static_cast<int32_t>(controllers.size())) return nullptr;
  return controllers[static_cast<size_t>(order - 1)].get();
}

// A region lies on the GamePad's screen (427 x 240 preview pixels). A number far outside it (1e308
// is infinity as a float) would only make a region no editor can show and the file then keeps as
// INF: such coordinates are clamped to well beyond the screen, and one that is no number is 0.
float RegionCoordinate(double fileValue) {
  constexpr double kFarOutside = 100000.0;
  // Must come before the clamp: comparisons with NaN are false, so std::clamp would hand it
  // through.
  if (std::isnan(fileValue)) return 0.0f;
  // Clamped as a double, before the cast, so the float is never given a number beyond its range.
  return static_cast<float>(std::clamp(fileValue * PixelsToPreview, -kFarOutside, kFarOutside));
}

// A box is read and checked in full before AddRegion, so one that throws adds no region of its
// own.
void ReadRegions(TSettingsModel& model, const TSettingsDocument& document, const TXMLScreenType& screen) {
  for (TXMLBoxType box : screen) {
    TXMLRectType rectElement = box.Rect();
    TRegionRect rect;
    rect.Left = RegionCoordinate(rectElement.Left());
    rect.Top = RegionCoordinate(rectElement.Top());
    rect.Right = RegionCoordinate(rectElement.Right());
    rect.Bottom = RegionCoordinate(rectElement.Bottom());
    int32_t value = 0;
    // Only reading the number is forgiven. CheckedCode stands outside the try, so a readable
    // number that is an unknown layer or profile code still throws.
    try {
      value = box.Value();
    } catch (const TSettingsConversionError&) {
      value = 0;  // a region with an unreadable code is still a region
    }
    const AssignmentCode code = CheckedCode(box, value);
    const TBindingExtras extras = ReadExtras(box, code);
    const std::string name = box.Name();
    const bool enabled = box.Enabled();
    const std::string caption = box.Caption();
    // An empty answer means the caption can be kept; otherwise the answer becomes the middle of
    // the message's sentence.
    if (const std::string problem = CaptionProblem(caption); !problem.empty())
      throw TSettingsConversionError(document.Where(box) + "Settings file: the caption of " + box.Describe() + " " +
                                     problem + "; " + CaptionRule() + ".");
    // The extras need the region's control, which is there only once AddRegion has returned.
    ApplyExtras(model.Bindings, model.Regions.AddRegion(code, name, rect, enabled, caption).Control, extras);
  }
}

}  // namespace

// Elements follow the order of the controller's controls. A control without a binding gets no
// element.
void WriteControllerButtons(const TControlBindings& bindings, const TController& controller,
                            const TXMLButtonTypeList& buttons) {
  for (const auto& control : controller.Controls) {
    const TControlBinding* binding = bindings.Find(control.get());
    if (!binding) continue;
    TXMLButtonType button = buttons.Add();
    button.SetName(control->Name);
    button.SetValue(CodeToSettingsInteger(binding->Code));
    WriteExtras(*binding, button);
  }
}

// Merges into the present bindings: a control that no element names keeps its code, turbo and
// layers. When two elements have the same name, the later one wins, extras included. Names must
// match exactly, case included.
void ReadControllerButtons(TControlBindings& bindings, const TController& controller,
                           const TXMLButtonTypeList& buttons) {
  for (TXMLButtonType button : buttons) {
    const std::string name = button.Name();
    TGameControl* control = nullptr;
    for (const auto& candidate : controller.Controls) {
      if (candidate->Name == name) {
        control = candidate.get();
        break;
      }
    }
    // Skipped before the value is read, so a bad value under an unknown name does not stop the
    // load.
    if (!control || !control->AsButton() || !bindings.IsBound(control)) continue;
    // Code and extras are both checked before SetAssignment, so a refused element leaves its
    // control as it was.
    const AssignmentCode code = CheckedCode(button, button.Value());
    const TBindingExtras extras = ReadExtras(button, code);
    bindings.SetAssignment(control, code);
    ApplyExtras(bindings, control, extras);
  }
}

namespace {

void WriteMotion(const TMotionSettings& m, const TXMLMotionType& motion) {
  TXMLGyroType gyro = motion.Gyro();
  gyro.SetTarget(GyroTargetName(m.GyroTarget));
  gyro.SetActivation(GyroActivationName(m.Activation));
  gyro.SetControl(m.ActivationControl);
  gyro.SetTurn(GyroTurnName(m.Turn));
  gyro.SetInvertX(m.InvertX);
  gyro.SetInvertY(m.InvertY);
  gyro.SetPointerSensitivity(m.PointerSensitivity, TMotionSettings::PointerDecimals);
  // Only the percent form is written; a file with the older stickSensitivity gets stickPercent at
  // its next save.
  gyro.SetStickPercent(m.StickPercent, TMotionSettings::StickDecimals);
  gyro.SetDeadBand(m.DeadBand, TMotionSettings::DeadBandDecimals);
  TXMLTrackpadType trackpad = motion.Trackpad();
  trackpad.SetEnabled(m.Trackpad);
  trackpad.SetSensitivity(m.TrackpadSensitivity, TMotionSettings::TrackpadDecimals);
}

// A number as the window shows it, so that a loaded value is the one shown and saved again.
float Kept(double value, int decimals) { return static_cast<float>(RoundSettingsDecimal(value, decimals)); }

// A file without Motion (an earlier version) reads as the defaults: no aiming, no trackpad.
TMotionSettings ReadMotion(const TXMLWiiUGamePadType& pad) {
  // Starts as the defaults, and each field then serves as the fallback for its own attribute.
  TMotionSettings m;
  // Asked before Motion(), which would append the missing element to the document being read.
  if (!pad.HasMotion()) return m;
  const TXMLMotionType motion = pad.Motion();
  const TXMLGyroType gyro = motion.Gyro();
  // Target returns a listed name or the fallback and throws for other text. The dereference
  // therefore relies on GyroTargetFromName knowing every name in GyroTargetNames; a new name must
  // be added to both. The same holds for activation and turn below.
  m.GyroTarget = *GyroTargetFromName(gyro.Target(GyroTargetNames(), GyroTargetName(m.GyroTarget)));
  m.Activation = *GyroActivationFromName(gyro.Activation(GyroActivationNames(), GyroActivationName(m.Activation)));
  m.ActivationControl = gyro.Control(m.ActivationControl);
  m.Turn = *GyroTurnFromName(gyro.Turn(GyroTurnNames(), GyroTurnName(m.Turn)));
  m.InvertX = gyro.InvertX(m.InvertX);
  m.InvertY = gyro.InvertY(m.InvertY);
  // The limits keep a hand-edited file from making the pointer fly off.
  m.PointerSensitivity = Kept(gyro.PointerSensitivity(0, TMotionSettings::MaxPointerSensitivity, m.PointerSensitivity),
                              TMotionSettings::PointerDecimals);
  // stickPercent wins when both forms are present. With neither, this branch is taken too and
  // gives the default.
  if (gyro.HasStickPercent() || !gyro.HasStickFraction()) {
    m.StickPercent = Kept(gyro.StickPercent(0, TMotionSettings::MaxStickPercent, m.StickPercent),
                          TMotionSettings::StickDecimals);
  } else {
    // The limit and the fallback are divided by 100 to match the fraction: 0.05 in the file
    // becomes 5 percent before rounding.
    m.StickPercent = Kept(100.0 * gyro.StickFraction(0, TMotionSettings::MaxStickPercent / 100, m.StickPercent / 100),
                          TMotionSettings::StickDecimals);
  }
  m.DeadBand = Kept(gyro.DeadBand(0, TMotionSettings::MaxDeadBand, m.DeadBand), TMotionSettings::DeadBandDecimals);
  const TXMLTrackpadType trackpad = motion.Trackpad();
  m.Trackpad = trackpad.Enabled(m.Trackpad);
  m.TrackpadSensitivity =
      Kept(trackpad.Sensitivity(0, TMotionSettings::MaxTrackpadSensitivity, m.TrackpadSensitivity),
           TMotionSettings::TrackpadDecimals);
  return m;
}

}  // namespace

TSettingsDocument BuildSettingsDocument(const TSettingsModel& model) {
  TSettingsDocument document = NewSettingsDocument();
  TXMLKestrovaType setting = document.Setting();
  setting.SetOs(SettingsOs);
  const TControllerSet& controllers = model.Controllers;
  TXMLWiiUGamePadType pad = setting.WiiUGamePad();
  WriteControllerButtons(model.Bindings, *controllers.GamePad, pad.Button());
  for (size_t n = 0; n < controllers.Remotes.size(); ++n) {
    TXMLWiiRemoteType remote = setting.WiiRemotes().Add();
    // Slots count from 1 in the file, so index 0 is order 1; Numbered undoes this.
    remote.SetOrder(static_cast<int32_t>(n + 1));
    WriteWiiRemote(model.Bindings, *controllers.Remotes[n], remote);
  }
  for (size_t n = 0; n < controllers.GameCubes.size(); ++n) {
    TXMLGCControllerType cube = setting.GCControllers().Add();
    cube.SetOrder(static_cast<int32_t>(n + 1));
    WriteControllerButtons(model.Bindings, *controllers.GameCubes[n], cube.Button());
  }
  for (size_t n = 0; n < controllers.ProControllers.size(); ++n) {
    TXMLWiiUProControllerType pro = setting.WiiUProControllers().Add();
    pro.SetOrder(static_cast<int32_t>(n + 1));
    WriteControllerButtons(model.Bindings, *controllers.ProControllers[n], pro.Button());
  }
  // Though written after the other controllers, the regions land inside WiiUGamePad, since pad is
  // a handle to that element. Motion comes next so that it follows Screen.
  WriteRegions(model, pad);
  if (model.Motion) WriteMotion(model.Motion->Settings(), pad.Motion());
  if (model.Programs) WriteSettingsPrograms(*model.Programs, setting);
  return document;
}

void SaveSettings(const TSettingsModel& model, const std::string& fileName) {
  // The document is complete in memory before the file is written.
  BuildSettingsDocument(model).SaveToFile(fileName);
}

// A missing or blank system name applies, and case and surrounding blanks do not matter: " windows
// " applies, "macOS" does not.
bool SettingsOsApplies(std::string_view os) {
  os = TrimAscii(os, " \t\r\n", " \t\r\n");
  return os.empty() || EqualsIgnoringCase(os, "Windows") || EqualsIgnoringCase(os, "Linux");
}

TSettingsLoadResult ApplySettingsDocument(TSettingsModel& model, const TSettingsDocument& document) {
  TSettingsLoadResult result;
  TXMLKestrovaType setting = document.Setting();
  result.Os = setting.Os();
  if (!SettingsOsApplies(result.Os)) {
    // Returned, not thrown, and before the model has been touched.
    result.Refusal = "it is for \"" + result.Os +
                     "\", a system whose key codes Kestrova does not know (it applies files for Windows or Linux, "
                     "or that name no system)";
    return result;
  }
  result.Applied = true;
  // The right side is evaluated first, so if it throws the old programs stay.
  if (model.Programs) *model.Programs = ReadSettingsPrograms(document);

  const TControllerSet& controllers = model.Controllers;
  ReadControllerButtons(model.Bindings, *controllers.GamePad, setting.WiiUGamePad().Button());
  for (TXMLWiiRemoteType element : setting.WiiRemotes()) {
    const TWiiRemote* remote = Numbered(controllers.Remotes, element.Order());
    // An order outside the slots is passed over without an error, along with everything inside the
    // element.
    if (!remote) continue;
    ReadControllerButtons(model.Bindings, *remote, element.Button());
    for (TXMLExtensionType extension : element.Extensions()) {
      // Extensions of other types are ignored.
      const std::string type = extension.Type();
      if (type == "Nunchuk") {
        ReadControllerButtons(model.Bindings, *remote->Nunchuk, extension.Button());
      } else if (type == "ClassicController") {
        ReadControllerButtons(model.Bindings, *remote->Classic, extension.Button());
      }
    }
  }
  for (TXMLGCControllerType element : setting.GCControllers()) {
    if (const TGameCubeController* cube = Numbered(controllers.GameCubes, element.Order())) {
      ReadControllerButtons(model.Bindings, *cube, element.Button());
    }
  }
  for (TXMLWiiUProControllerType element : setting.WiiUProControllers()) {
    if (const TWiiUProController* pro = Numbered(controllers.ProControllers, element.Order())) {
      ReadControllerButtons(model.Bindings, *pro, element.Button());
    }
  }
  // Read whole before anything of it is applied, so a bad attribute leaves the motion as it was.
  const TMotionSettings motion = ReadMotion(setting.WiiUGamePad());
  // Regions are replaced as a set, unlike buttons, which are merged. This stands after ReadMotion,
  // so a bad motion attribute leaves the old regions in place too.
  model.Regions.RemoveAll();
  ReadRegions(model, document, setting.WiiUGamePad().Screen());
  // A model without motion skips only this step; the attributes were still read and checked above.
  if (model.Motion) model.Motion->Configure(motion);
  // Asked after ReadRegions, because the earlier regions are gone.
  result.SelectedRegion = model.Regions.FirstEnabled();
  return result;
}

TSettingsLoadResult LoadSettings(TSettingsModel& model, const std::string& fileName) {
  // A file that cannot be read or parsed throws here, before the model is changed.
  TSettingsDocument document = LoadSettingsDocument(fileName);
  return ApplySettingsDocument(model, document);
}

}  // namespace kestrova
