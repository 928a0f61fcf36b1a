/*
 * Lays out the mapping pages as constant tables, one per controller family, and hands them out by
 * reference through a single lookup. Besides placing the buttons, the tables also feed the gyro
 * control list in the Motion group, which reads the GamePad table. A row's control name is the key
 * that ties a button to its control, while its caption is only text to show. Nothing changes the
 * tables once they are built.
 */
#include "ui/mapping_tables.h"

namespace kestrova {

namespace {

// Evenly spaced and short enough to leave room for the Motion group below.
const std::vector<TMappingGroup> GamePadGroups = {
    {"Button Mapping", 8, 8, 481, 392, 0,
     {{120,
       {{"L", "L", 24}, {"ZL", "ZL", 52}, {"Left Stick Down", "LStickDown", 80}, {"Left Stick Up", "LStickUp", 108},
        {"Left Stick Right", "LStickRight", 136}, {"Left Stick Left", "LStickLeft", 164},
        {"Left Stick Click", "LStickClick", 192}, {"Down", "Down", 220}, {"Up", "Up", 248}, {"Right", "Right", 276},
        {"Left", "Left", 304}, {"-", "Minus", 332}, {"+", "Plus", 360}}},
      {360,
       {{"R", "R", 24}, {"ZR", "ZR", 52}, {"Right Stick Down", "RStickDown", 80}, {"Right Stick Up", "RStickUp", 108},
        {"Right Stick Right", "RStickRight", 136}, {"Right Stick Left", "RStickLeft", 164},
        {"Right Stick Click", "RStickClick", 192}, {"Y", "Y", 220}, {"X", "X", 248}, {"B", "B", 276}, {"A", "A", 304},
        {"HOME", "HOME", 332}, {"TV", "TV", 360}}}}},
};

// Control names repeat between parts: "Down" and "HOME" occur in both part 0 and part 2, so a name
// identifies a control only together with its part. Rows sit 32 apart, which leaves 10 between
// buttons 22 high. The last Classic Controller row ends at 472 + 22 = 494, inside the group's
// height of 505.
const std::vector<TMappingGroup> WiiRemoteGroups = {
    {"Wii Remote", 16, 8, 225, 377, 0,
     {{112,
       {{"Down", "Down", 24}, {"Up", "Up", 56}, {"Right", "Right", 88}, {"Left", "Left", 120}, {"2", "2", 152},
        {"1", "1", 184}, {"B", "B", 216}, {"A", "A", 248}, {"-", "Minus", 280}, {"+", "Plus", 312},
        {"HOME", "HOME", 344}}}}},
    {"Nunchuk", 256, 8, 225, 217, 1,
     {{112,
       {{"Z", "Z", 24}, {"C", "C", 56}, {"Stick Down", "StickDown", 88}, {"Stick Up", "StickUp", 120},
        {"Stick Right", "StickRight", 152}, {"Stick Left", "StickLeft", 184}}}}},
    {"Classic Controller", 496, 8, 441, 505, 2,
     {{112,
       {{"Down", "Down", 24}, {"Up", "Up", 56}, {"Right", "Right", 88}, {"Left", "Left", 120}, {"y", "Y", 152},
        {"x", "X", 184}, {"b", "B", 216}, {"a", "A", 248}, {"-", "Minus", 280}, {"+", "Plus", 312},
        {"HOME", "HOME", 344}, {"L", "L", 376}, {"R", "R", 408}, {"ZL", "ZL", 440}, {"ZR", "ZR", 472}}},
      {328,
       {{"Left Stick Down", "LStickDown", 24}, {"Left Stick Up", "LStickUp", 56},
        {"Left Stick Right", "LStickRight", 88}, {"Left Stick Left", "LStickLeft", 120},
        {"Right Stick Down", "RStickDown", 152}, {"Right Stick Up", "RStickUp", 184},
        {"Right Stick Right", "RStickRight", 216}, {"Right Stick Left", "RStickLeft", 248}}}}},
};

// The settings file names the GameCube sticks crosswise: the "C-Stick" rows map the controls
// named CtrlStick... and the "Ctrl Stick" rows the controls named CStick...
const std::vector<TMappingGroup> GameCubeGroups = {
    {"Button Mapping", 16, 8, 441, 417, 0,
     {{112,
       {{"Down", "Down", 24}, {"Up", "Up", 56}, {"Right", "Right", 88}, {"Left", "Left", 120}, {"Y", "Y", 152},
        {"X", "X", 184}, {"B", "B", 216}, {"A", "A", 248}, {"Start/Pause", "Start", 280}, {"L", "L", 312},
        {"R", "R", 344}, {"Z", "Z", 376}}},
      {328,
       {{"C-Stick Down", "CtrlStickDown", 24}, {"C-Stick Up", "CtrlStickUp", 56},
        {"C-Stick Right", "CtrlStickRight", 88}, {"C-Stick Left", "CtrlStickLeft", 120},
        {"Ctrl Stick Down", "CStickDown", 152}, {"Ctrl Stick Up", "CStickUp", 184},
        {"Ctrl Stick Right", "CStickRight", 216}, {"Ctrl Stick Left", "CStickLeft", 248}}}}},
};

// Close to the Classic Controller's layout, but with a click row for each stick. The left one
// takes y 152, so the right stick's rows start at 184 instead and its own click row lands at 312.
const std::vector<TMappingGroup> ProControllerGroups = {
    {"Button Mapping", 16, 8, 441, 505, 0,
     {{112,
       {{"Down", "Down", 24}, {"Up", "Up", 56}, {"Right", "Right", 88}, {"Left", "Left", 120}, {"Y", "Y", 152},
        {"X", "X", 184}, {"B", "B", 216}, {"A", "A", 248}, {"-", "Minus", 280}, {"+", "Plus", 312},
        {"HOME", "HOME", 344}, {"L", "L", 376}, {"R", "R", 408}, {"ZL", "ZL", 440}, {"ZR", "ZR", 472}}},
      {328,
       {{"Left Stick Down", "LStickDown", 24}, {"Left Stick Up", "LStickUp", 56},
        {"Left Stick Right", "LStickRight", 88}, {"Left Stick Left", "LStickLeft", 120},
        {"Left Stick Click", "LStickClick", 152}, {"Right Stick Down", "RStickDown", 184},
        {"Right Stick Up", "RStickUp", 216}, {"Right Stick Right", "RStickRight", 248},
        {"Right Stick Left", "RStickLeft", 280}, {"Right Stick Click", "RStickClick", 312}}}}},
};

}  // namespace

// The reference points to a table that lives until the program ends, so callers can keep it
// without copying. The tables are filled during static initialization; a call from another file's
// static initializer could come before that.
const std::vector<TMappingGroup>& MappingGroups(TMappingFamily family) {
  switch (family) {
    case TMappingFamily::GamePad: return GamePadGroups;
    case TMappingFamily::WiiRemote: return WiiRemoteGroups;
    case TMappingFamily::ProController: return ProControllerGroups;
    case TMappingFamily::GameCube: return GameCubeGroups;
  }
  // Reached only by a value that is none of the four enumerators, such as one cast from an
  // integer; the caller still gets a usable table.
  return GamePadGroups;
}

}  // namespace kestrova
