#include "mapping/assignment_menu.h"

#include <algorithm>

#include "controllers/game_control.h"

namespace kestrova {

namespace {

constexpr int kAxisCount = 8;
constexpr uint32_t kFirstUsage = 0x30;
// Codes exist for 128 vJoy buttons; a library reporting more gets no further items.
constexpr int kButtonLimit = 128;

TMenuItem CodeItem(AssignmentCode code) { return {AssignmentName(code), code, TMenuRole::Assign, {}, false, {}}; }

TMenuItem Submenu(std::string text) { return {std::move(text), 0, TMenuRole::Submenu, {}, false, {}}; }

// The device's own entry when it is there; else why not, when the outputs say.
void AddDevice(std::vector<TMenuItem>& items, bool available, TMenuItem (*build)(), const char* name,
               TOutputKind kind, const std::vector<TOutputStatus>& outputs) {
  if (available) return items.push_back(build());
  for (const TOutputStatus& status : outputs)
    if (status.Kind == kind && !status.Ready)
      items.push_back({std::string(name) + ": " + status.State, 0, TMenuRole::Unavailable, {}, false, status.Advice});
}

void AddRange(TMenuItem& menu, AssignmentCode first, AssignmentCode last) {
  for (AssignmentCode code = first; code <= last; ++code) menu.Children.push_back(CodeItem(code));
}

TMenuItem XboxMenu() {
  TMenuItem menu = Submenu("ViGEm Xbox");
  AddRange(menu, 0x2011, 0x2014);  // D-pad
  AddRange(menu, 0x2001, 0x200A);  // A, B, X, Y, Start, Back, LT, RT, LS, RS
  AddRange(menu, 0x200D, 0x200D);  // Guide
  AddRange(menu, 0x200B, 0x200C);  // thumb clicks
  AddRange(menu, 0x2021, 0x2028);  // stick halves
  return menu;
}

TMenuItem DS4Menu() {
  TMenuItem menu = Submenu("ViGEm DS4");
  AddRange(menu, 0x4001, 0x400E);
  AddRange(menu, 0x4011, 0x4014);
  AddRange(menu, 0x4021, 0x4028);
  return menu;
}

TMenuItem VJoyMenu(TVJoy& vjoy, TVJoyLayout& layout) {
  TMenuItem menu = Submenu("vJoy");
  layout = ReadVJoyLayout(vjoy);  // the ranges and hat counts the update cycle uses

  TMenuItem axes = Submenu("Axes");
  for (int i = 0; i < kAxisCount; ++i) {
    if (!vjoy.AxisExists(kFirstUsage + i)) continue;
    axes.Children.push_back(CodeItem(codes::VJoyAxisFirst + 2 * i));
    axes.Children.push_back(CodeItem(codes::VJoyAxisFirst + 2 * i + 1));
  }
  axes.Hidden = axes.Children.empty();
  menu.Children.push_back(std::move(axes));

  TMenuItem hat = Submenu("Hat");
  const int hats = std::max(layout.ContinuousHatCount, layout.DiscreteHatCount);
  AddRange(hat, codes::VJoyHatFirst, codes::VJoyHatFirst + 4 * hats - 1);
  hat.Hidden = hat.Children.empty();
  menu.Children.push_back(std::move(hat));

  const int buttons = std::clamp(vjoy.ButtonCount(), 0, kButtonLimit);
  AddRange(menu, codes::VJoyButtonFirst, codes::VJoyButtonFirst + buttons - 1);
  return menu;
}

}  // namespace

void TAssignmentMenu::ShowFor(TGameControl* control) {
  MouseItem().Hidden = !(control && control->AsAxisButton());
}

TAssignmentMenu BuildAssignmentMenu(TVJoy* vjoy, const TViGEm* xbox, const TViGEm* ds4,
                                    const std::vector<TOutputStatus>& outputs) {
  TAssignmentMenu result;
  TMenuItem mouse = Submenu("Mouse");
  for (AssignmentCode code : {codes::MouseXMinus, codes::MouseXPlus, codes::MouseYMinus, codes::MouseYPlus})
    mouse.Children.push_back(CodeItem(code));
  result.Items.push_back(std::move(mouse));
  result.Items.push_back({"Detect", 0, TMenuRole::Detect, {}, false, {}});
  AddDevice(result.Items, xbox && xbox->Available(), XboxMenu, "ViGEm Xbox", TOutputKind::Pads, outputs);
  AddDevice(result.Items, ds4 && ds4->Available(), DS4Menu, "ViGEm DS4", TOutputKind::Pads, outputs);
  if (vjoy && vjoy->Ready())
    result.Items.push_back(VJoyMenu(*vjoy, result.Layout));
  else
    AddDevice(result.Items, false, nullptr, "vJoy", TOutputKind::Joystick, outputs);
  result.Items.push_back({"-", 0, TMenuRole::Separator, {}, false, {}});
  result.Items.push_back({"Clear", 0, TMenuRole::Clear, {}, false, {}});
  return result;
}

}  // namespace kestrova
