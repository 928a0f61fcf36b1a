#pragma once
// The mapping pages as data: per group its title and the button columns with their rows (caption,
// control name), top to bottom. Each page class lays out the groups of its controller family and
// binds their rows to its own controller; sub-pages 2 to 4 use the same groups for theirs.

#include <vector>

namespace kestrova {

struct TMappingRow {
  const char* Caption;
  const char* ControlName;  // the control's name in the controller (and in the settings file)
};

struct TMappingColumn {
  std::vector<TMappingRow> Rows;
};

struct TMappingGroup {
  const char* Title;
  std::vector<TMappingColumn> Columns;
};

const TMappingGroup& GamePadButtons();
const TMappingGroup& WiiRemoteButtons();
const TMappingGroup& NunchukButtons();
const TMappingGroup& ClassicButtons();
const TMappingGroup& ProControllerButtons();
const TMappingGroup& GameCubeButtons();

inline constexpr int MappingButtonWidth = 95;
inline constexpr int MappingButtonHeight = 22;

}  // namespace kestrova
