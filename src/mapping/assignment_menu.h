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
};

struct TMenuItem {
  std::string Text;         // AssignmentName(Code) for a code item
  AssignmentCode Code = 0;  // 0 for every item that is not a code item
  TMenuRole Role = TMenuRole::Assign;
  std::vector<TMenuItem> Children;
  bool Hidden = false;
  std::string Hint;
};

struct TAssignmentMenu {
  std::vector<TMenuItem> Items;  // top level, in menu order
  TVJoyLayout Layout;  // read while the menu is built (all 0 without an enabled vJoy)

  // The "Mouse" submenu, shown only for stick directions (see ShowFor).
  TMenuItem& MouseItem() { return Items.front(); }
  // Before each opening: "Mouse" is visible only when the control is a stick direction.
  void ShowFor(TGameControl* control);
};

// A device that is null or unavailable gives no submenu; when outputs tells why, an Unavailable
// item in its place says so. Reads the vJoy counts, axes and ranges.
TAssignmentMenu BuildAssignmentMenu(TVJoy* vjoy, const TViGEm* xbox, const TViGEm* ds4,
                                    const std::vector<TOutputStatus>& outputs = {});

}  // namespace kestrova
