/*
 * Builds the tree of choices for what a control can do, then adapts it to the control at hand.
 * BuildAssignmentMenu joins submenus made by the small helpers above it, asking each output device
 * whether it is usable and, for vJoy, what it has. The finished TAssignmentMenu is changed in
 * place from then on: ShowFor hides or rebuilds the parts that depend on one control, and
 * SetProfiles labels the profile entries. These find their submenus by position or by text, so
 * they need a tree that has already been built.
 */
#include "mapping/assignment_menu.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "controllers/game_control.h"
#include "mapping/control_bindings.h"

namespace kestrova {

namespace {

constexpr int kAxisCount = 8;
// The usages probed run from 0x30 to 0x37 without gaps, so an axis's place in the run also fixes
// its pair of codes.
constexpr uint32_t kFirstUsage = 0x30;
// Codes exist for 128 vJoy buttons; a library reporting more gets no further items.
constexpr int kButtonLimit = 128;

TMenuItem Item(std::string text, TMenuRole role, AssignmentCode code = 0) {
  TMenuItem item;
  item.Text = std::move(text);
  item.Code = code;
  item.Role = role;
  return item;
}

TMenuItem CodeItem(AssignmentCode code) { return Item(AssignmentName(code), TMenuRole::Assign, code); }

TMenuItem Submenu(std::string text) { return Item(std::move(text), TMenuRole::Submenu); }

// Must stay in ascending order: ShowFor places an extra rate with a binary search.
constexpr uint8_t kTurboRates[] = {0, 5, 10, 15, 20, 30};

TMenuItem TurboRateItem(uint8_t rate) {
  TMenuItem item = Item(rate == 0 ? std::string("Off") : std::to_string(rate) + " Hz", TMenuRole::Turbo);
  item.TurboRate = rate;
  return item;
}

TMenuItem TurboMenu() {
  TMenuItem menu = Submenu("Turbo");
  for (uint8_t rate : kTurboRates) menu.Children.push_back(TurboRateItem(rate));
  return menu;
}

TMenuItem LayersMenu() {
  TMenuItem menu = Submenu("Layers");
  for (int layer = 1; layer <= codes::LayerCount; ++layer) {
    menu.Children.push_back(CodeItem(codes::LayerHold(layer)));
    menu.Children.push_back(CodeItem(codes::LayerToggle(layer)));
  }
  return menu;
}

TMenuItem ProfilesMenu() {
  TMenuItem menu = Submenu("Profiles");
  menu.Children.push_back(CodeItem(codes::NextProfile));
  menu.Children.push_back(CodeItem(codes::PreviousProfile));
  menu.Children.push_back(Item("-", TMenuRole::Separator));
  for (int n = 1; n <= codes::ProfileCodeCount; ++n) menu.Children.push_back(CodeItem(codes::Profile(n)));
  return menu;
}

// Matches on role as well as text, and throws when nothing fits, so a submenu's label and the text
// its accessor looks for must change together. The reference points into the vector and dies when
// that vector grows.
TMenuItem& TopItem(std::vector<TMenuItem>& items, const char* text) {
  for (TMenuItem& item : items)
    if (item.Role == TMenuRole::Submenu && item.Text == text) return item;
  throw std::logic_error(std::string("no menu item ") + text);
}

// The device's own entry when it is there; else why not, when the outputs say.
void AddDevice(std::vector<TMenuItem>& items, bool available, TMenuItem (*build)(), const char* name,
               TOutputKind kind, const std::vector<TOutputStatus>& outputs) {
  // build is called only on this path, so a caller that passes available as false may pass a null
  // build.
  if (available) return items.push_back(build());
  for (const TOutputStatus& status : outputs) {
    // Each status that matches adds an item, and none is added when the kind is missing or reports
    // ready. Xbox and DS4 both ask for Pads, so one failed Pads status shows up once under each
    // name.
    if (status.Kind == kind && !status.Ready) {
      TMenuItem item = Item(std::string(name) + ": " + status.State, TMenuRole::Unavailable);
      item.Hint = status.Advice;
      items.push_back(std::move(item));
    }
  }
}

// Both ends are included. A last below first adds nothing, which VJoyMenu relies on when there are
// no hats or buttons.
void AddRange(TMenuItem& menu, AssignmentCode first, AssignmentCode last) {
  for (AssignmentCode code = first; code <= last; ++code) menu.Children.push_back(CodeItem(code));
}

TMenuItem XboxMenu() {
  TMenuItem menu = Submenu("ViGEm Xbox");
  // The calls set the order on screen, which is not the numeric order of the codes.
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
  // Also fills the caller's layout, so the menu and the stored ranges come from the same reading.
  layout = ReadVJoyLayout(vjoy);  // the ranges and hat counts the update cycle uses

  TMenuItem axes = Submenu("Axes");
  for (int i = 0; i < kAxisCount; ++i) {
    // A missing axis leaves its two codes unused instead of moving the later ones down: index 3
    // has offsets 6 and 7 whether or not index 2 exists.
    if (!vjoy.AxisExists(kFirstUsage + i)) continue;
    axes.Children.push_back(CodeItem(codes::VJoyAxisFirst + 2 * i));
    axes.Children.push_back(CodeItem(codes::VJoyAxisFirst + 2 * i + 1));
  }
  axes.Hidden = axes.Children.empty();
  menu.Children.push_back(std::move(axes));

  TMenuItem hat = Submenu("Hat");
  // Four codes per hat, for whichever kind has more: 2 hats give offsets 0 to 7, and 0 hats give a
  // last code just below the first, hence an empty, hidden submenu.
  const int hats = std::max(layout.ContinuousHatCount, layout.DiscreteHatCount);
  AddRange(hat, codes::VJoyHatFirst, codes::VJoyHatFirst + 4 * hats - 1);
  hat.Hidden = hat.Children.empty();
  menu.Children.push_back(std::move(hat));

  // A negative count becomes 0 and adds no buttons.
  const int buttons = std::clamp(vjoy.ButtonCount(), 0, kButtonLimit);
  AddRange(menu, codes::VJoyButtonFirst, codes::VJoyButtonFirst + buttons - 1);
  return menu;
}

}  // namespace

void TAssignmentMenu::ShowFor(TGameControl* control) {
  MouseItem().Hidden = !(control && control->AsAxisButton());
}

TMenuItem& TAssignmentMenu::LayersItem() { return TopItem(Items, "Layers"); }

TMenuItem& TAssignmentMenu::ProfilesItem() { return TopItem(Items, "Profiles"); }

void TAssignmentMenu::ShowFor(TGameControl* control, const TControlBinding* binding, int layer) {
  ShowFor(control);
  // The range of layer is tested before HasLayerCode, because that shifts by layer - 1 and CodeIn
  // then indexes an array with it. Layer 0 passes directly, as the base always has its own code.
  const bool ownCode = binding && (layer == 0 || (layer >= 1 && layer <= codes::LayerCount && binding->HasLayerCode(layer)));
  TurboItem.Hidden = !(ownCode && TakesTurbo(binding->CodeIn(layer)));
  const uint8_t rate = ownCode ? binding->TurboIn(layer) : 0;
  std::vector<uint8_t> rates(std::begin(kTurboRates), std::end(kTurboRates));
  // Inserting in order keeps the list sorted: a rate of 12 gives 0, 5, 10, 12, 15, 20, 30. It also
  // ensures that some item can be checked.
  if (std::find(rates.begin(), rates.end(), rate) == rates.end())
    rates.insert(std::upper_bound(rates.begin(), rates.end(), rate), rate);
  // Rebuilt on each call, so an extra rate added for the previous control does not linger.
  // References to the old children become invalid.
  TurboItem.Children.clear();
  for (uint8_t each : rates) {
    TurboItem.Children.push_back(TurboRateItem(each));
    TurboItem.Children.back().Checked = each == rate;
  }
}

void TAssignmentMenu::SetProfiles(const std::vector<std::string>& names) {
  for (TMenuItem& item : ProfilesItem().Children) {
    if (item.Role != TMenuRole::Assign) continue;
    const TCodeAction action = ClassifyCode(item.Code);
    if (action.Kind != TActionKind::ProfileSelect) continue;
    // Codes count from 1, names from 0: with three names, Profile 3 reads names[2] and Profile 4
    // is hidden.
    const size_t at = static_cast<size_t>(action.Index - 1);
    item.Hidden = at >= names.size();
    item.Detail = at < names.size() ? names[at] : std::string();
  }
}

// Mouse has to go in first, since MouseItem returns the front of Items.
TAssignmentMenu BuildAssignmentMenu(TVJoy* vjoy, const TViGEm* xbox, const TViGEm* ds4,
                                    const std::vector<TOutputStatus>& outputs) {
  TAssignmentMenu result;
  TMenuItem mouse = Submenu("Mouse");
  for (AssignmentCode code : {codes::MouseXMinus, codes::MouseXPlus, codes::MouseYMinus, codes::MouseYPlus})
    mouse.Children.push_back(CodeItem(code));
  result.Items.push_back(std::move(mouse));
  result.Items.push_back(Item("Detect", TMenuRole::Detect));
  AddDevice(result.Items, xbox && xbox->Available(), XboxMenu, "ViGEm Xbox", TOutputKind::Pads, outputs);
  AddDevice(result.Items, ds4 && ds4->Available(), DS4Menu, "ViGEm DS4", TOutputKind::Pads, outputs);
  // vJoy skips the build pointer because VJoyMenu needs the device and the layout to fill;
  // AddDevice is left with the explanation of why it is absent.
  if (vjoy && vjoy->Ready())
    result.Items.push_back(VJoyMenu(*vjoy, result.Layout));
  else
    AddDevice(result.Items, false, nullptr, "vJoy", TOutputKind::Joystick, outputs);
  result.Items.push_back(LayersMenu());
  result.Items.push_back(ProfilesMenu());
  result.Items.push_back(Item("-", TMenuRole::Separator));
  result.Items.push_back(Item("Clear", TMenuRole::Clear));
  result.TurboItem = TurboMenu();
  return result;
}

}  // namespace kestrova
