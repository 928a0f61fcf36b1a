/*
 * Keeps the start-up codes in tables keyed by control name and binds the mapped controls with
 * them. Names repeat between controllers, so a control is first found by address in a controller
 * and only then looked up in that controller's table. BindStartUpControls walks the list from
 * MappedControls and asks StartUpCode for each entry. The set must hold a GamePad and at least one
 * Wii Remote with its Nunchuk and Classic Controller.
 */
#include "mapping/startup_bindings.h"

#include <string_view>

namespace kestrova {
namespace {

struct TStartCode {
  std::string_view Name;
  AssignmentCode Code;
};

// Shared by the tables below, where a direction button and the matching right stick direction
// carry the same code.
constexpr AssignmentCode Down = codes::Key(0x50, true), Up = codes::Key(0x48, true),
                         Right = codes::Key(0x4D, true), Left = codes::Key(0x4B, true);

// Names must equal the control's Name exactly; a control without a row starts with 0. The left
// stick directions move the mouse.
constexpr TStartCode GamePadCodes[] = {
    {"HOME", codes::Key(0x23)},  {"Minus", codes::Key(0x4A)}, {"Plus", codes::Key(0x4E)},
    {"R", codes::Key(0x13)},     {"L", codes::Key(0x26)},     {"ZR", codes::Key(0x31)},
    {"ZL", codes::Key(0x32)},    {"Y", codes::Key(0x15)},     {"X", codes::Key(0x2D)},
    {"B", codes::Key(0x30)},     {"A", codes::Key(0x1E)},     {"TV", codes::Key(0x14)},
    {"RStickClick", 0x02020000}, {"LStickClick", 0x02010000}, {"Down", Down},
    {"Up", Up},                  {"Right", Right},            {"Left", Left},
    {"RStickDown", Down},        {"RStickUp", Up},            {"RStickRight", Right},
    {"RStickLeft", Left},        {"LStickDown", codes::MouseYPlus}, {"LStickUp", codes::MouseYMinus},
    {"LStickRight", codes::MouseXPlus}, {"LStickLeft", codes::MouseXMinus},
};

constexpr TStartCode RemoteCodes[] = {
    {"HOME", codes::Key(0x23)}, {"Minus", codes::Key(0x4A)}, {"Plus", codes::Key(0x4E)},
    {"B", codes::Key(0x30)},    {"A", codes::Key(0x1E)},     {"Down", Down},
    {"Up", Up},                 {"Right", Right},            {"Left", Left},
};

constexpr TStartCode NunchukCodes[] = {
    {"StickDown", codes::MouseYPlus},  {"StickUp", codes::MouseYMinus},
    {"StickRight", codes::MouseXPlus}, {"StickLeft", codes::MouseXMinus},
};

// Only directions have rows here, so the other controls of this controller start with 0.
constexpr TStartCode ClassicCodes[] = {
    {"Down", Down},
    {"Up", Up},
    {"Right", Right},
    {"Left", Left},
    {"RStickDown", Down},
    {"RStickUp", Up},
    {"RStickRight", Right},
    {"RStickLeft", Left},
    {"LStickDown", codes::MouseYPlus},
    {"LStickUp", codes::MouseYMinus},
    {"LStickRight", codes::MouseXPlus},
    {"LStickLeft", codes::MouseXMinus},
};

// Finds the control by address before comparing names. "Down" on a second Wii Remote is not among
// the first one's controls, so it gets 0 and not the key of the first one's "Down".
template <size_t N>
AssignmentCode Lookup(const TStartCode (&table)[N], const TController& controller, const TGameControl* control) {
  for (const auto& c : controller.Controls) {
    if (c.get() != control) continue;
    for (const auto& row : table)
      if (row.Name == control->Name) return row.Code;
    return 0;
  }
  return 0;
}

void Append(std::vector<TGameControl*>& out, const TController& controller) {
  for (const auto& c : controller.Controls) out.push_back(c.get());
}

}  // namespace

// The pointers are borrowed: the controllers keep ownership and must outlive any use of the list.
std::vector<TGameControl*> MappedControls(const TControllerSet& controllers) {
  std::vector<TGameControl*> out;
  for (const auto& c : controllers.GamePad->Controls)
    if (c->Name != "SYNC") out.push_back(c.get());
  for (const auto& remote : controllers.Remotes) {
    Append(out, *remote);
    Append(out, *remote->Nunchuk);
    Append(out, *remote->Classic);
  }
  for (const auto& g : controllers.GameCubes) Append(out, *g);
  for (const auto& p : controllers.ProControllers) Append(out, *p);
  return out;
}

AssignmentCode StartUpCode(const TControllerSet& controllers, const TGameControl* control) {
  // 0 means either a control of another controller or one without a row. Both go on to the next
  // table, which cannot match a control that its controller does not hold.
  if (AssignmentCode code = Lookup(GamePadCodes, *controllers.GamePad, control)) return code;
  const TWiiRemote& remote = *controllers.Remotes[0];
  if (AssignmentCode code = Lookup(RemoteCodes, remote, control)) return code;
  if (AssignmentCode code = Lookup(NunchukCodes, *remote.Nunchuk, control)) return code;
  return Lookup(ClassicCodes, *remote.Classic, control);
}

void BindStartUpControls(TControlBindings& bindings, const TControllerSet& controllers) {
  // Controls with code 0 are bound too, so each mapped control is handed to the bindings.
  for (TGameControl* control : MappedControls(controllers))
    bindings.BindControl(control, StartUpCode(controllers, control));
}

}  // namespace kestrova
