#pragma once
// The mapping pages as data: per group its title, place and the button columns with their rows
// (caption, control name, y). One table per controller family; sub-pages 2 to 4 use the same
// table for their own controller.

#include <vector>

namespace kestrova {

struct TMappingRow {
  const char* Caption;
  const char* ControlName;  // the control's name in the controller (and in the settings file)
  int Y;
};

struct TMappingColumn {
  int X;  // left edge of the buttons; captions end left of it
  std::vector<TMappingRow> Rows;
};

struct TMappingGroup {
  const char* Title;
  int Left, Top, Width, Height;
  // Which controller of the family the group maps: 0 the controller itself, 1 its Nunchuk,
  // 2 its Classic Controller.
  int Part;
  std::vector<TMappingColumn> Columns;
};

enum class TMappingFamily { GamePad, WiiRemote, ProController, GameCube };

const std::vector<TMappingGroup>& MappingGroups(TMappingFamily family);

inline constexpr int MappingButtonWidth = 95;
inline constexpr int MappingButtonHeight = 22;

}  // namespace kestrova
