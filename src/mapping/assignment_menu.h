#pragma once
// What the assignment popup menu offers, built once from the output devices after they exist,
// and the vJoy layout (axis ranges, hat counts) read at the same moment for the update cycle.
// The window turns the tree into its menu; the tree itself knows no toolkit.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapping/assignment_code.h"
#include "output/output_status.h"
#include "output/vigem.h"
#include "output/vjoy.h"
#include "output/vjoy_layout.h"  // TVJoyLayout, shared with the update cycle

namespace kestrova {

class TGameControl;

enum class TMenuRole : uint8_t {
  Assign,     // sets Code on the control (AssignMenuItemClick)
  Submenu,    // holds Children
  Detect,     // starts the key capture (DetectMenuItemClick)
  Clear,      // sets code 0 (ClearMenuItemClick)
  Separator,  // "-"
  Unavailable,  // a device that is not there, greyed, with why (Text) and what to do (Hint)
  Turbo,      // sets the turbo rate TurboRate (0: off) of the control's code (SetTurbo)
};

struct TMenuItem {
  std::string Text;         // AssignmentName(Code) for a code item
  AssignmentCode Code = 0;  // 0 for every item that is not a code item
  TMenuRole Role = TMenuRole::Assign;
  std::vector<TMenuItem> Children;
  bool Hidden = false;
  std::string Hint;
  uint8_t TurboRate = 0;  // a Turbo item's rate
  bool Checked = false;   // a Turbo item: the control's rate now
  std::string Detail;     // a Profile n item: the name of the profile at that place
};

struct TControlBinding;

struct TAssignmentMenu {
  // Top level, in menu order: "Mouse", "Detect", the devices, "Layers", "Profiles", "-", "Clear".
  std::vector<TMenuItem> Items;
  // "Turbo", a submenu of Turbo items: Off, 5, 10, 15, 20 and 30 Hz. Not in Items, since it
  // sets no code: the window puts it where it likes (before the separator, say) and shows it
  // only as ShowFor says.
  TMenuItem TurboItem;
  TVJoyLayout Layout;  // read while the menu is built (all 0 without an enabled vJoy)

  // The "Mouse" submenu, shown only for stick directions (see ShowFor).
  TMenuItem& MouseItem() { return Items.front(); }
  // "Layers": hold and toggle of layers 1 to 4. "Profiles": next, previous, Profile 1 to 16.
  TMenuItem& LayersItem();
  TMenuItem& ProfilesItem();
  // Before each opening: "Mouse" is visible only when the control is a stick direction.
  void ShowFor(TGameControl* control);
  // The same for the control's code in a layer (0: the base): "Turbo" is visible only when that
  // code can repeat (a layer that falls through has no code of its own: no turbo), with the
  // binding's rate checked; a rate of none of the items (from a file) gets an item of its own.
  void ShowFor(TGameControl* control, const TControlBinding* binding, int layer);
  // The profiles in list order: "Profile n" gets the n-th name as Detail; positions past the list
  // are hidden. Until called, all 16 are shown without names.
  void SetProfiles(const std::vector<std::string>& names);
};

// A device that is null or unavailable gives no submenu; when outputs tells why, an Unavailable
// item in its place says so. Reads the vJoy counts, axes and ranges.
TAssignmentMenu BuildAssignmentMenu(TVJoy* vjoy, const TViGEm* xbox, const TViGEm* ds4,
                                    const std::vector<TOutputStatus>& outputs = {});

}  // namespace kestrova
