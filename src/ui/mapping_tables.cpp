#include "ui/mapping_tables.h"

namespace kestrova {

namespace {

const std::vector<TMappingGroup> GamePadGroups = {
    {"Button Mapping", 8, 8, 481, 553, 0,
     {{120,
       {{"L", "L", 32}, {"ZL", "ZL", 64}, {"Left Stick Down", "LStickDown", 128}, {"Left Stick Up", "LStickUp", 160},
        {"Left Stick Right", "LStickRight", 192}, {"Left Stick Left", "LStickLeft", 224},
        {"Left Stick Click", "LStickClick", 256}, {"Down", "Down", 320}, {"Up", "Up", 352}, {"Right", "Right", 384},
        {"Left", "Left", 416}, {"-", "Minus", 480}, {"+", "Plus", 512}}},
      {360,
       {{"R", "R", 32}, {"ZR", "ZR", 64}, {"Right Stick Down", "RStickDown", 128}, {"Right Stick Up", "RStickUp", 160},
        {"Right Stick Right", "RStickRight", 192}, {"Right Stick Left", "RStickLeft", 224},
        {"Right Stick Click", "RStickClick", 256}, {"Y", "Y", 320}, {"X", "X", 352}, {"B", "B", 384}, {"A", "A", 416},
        {"HOME", "HOME", 480}, {"TV", "TV", 512}}}}},
};

const std::vector<TMappingGroup> WiiRemoteGroups = {
    {"Wii Remote", 16, 16, 225, 377, 0,
     {{112,
       {{"Down", "Down", 24}, {"Up", "Up", 56}, {"Right", "Right", 88}, {"Left", "Left", 120}, {"2", "2", 152},
        {"1", "1", 184}, {"B", "B", 216}, {"A", "A", 248}, {"-", "Minus", 280}, {"+", "Plus", 308},
        {"HOME", "HOME", 340}}}}},
    {"Nunchuk", 256, 16, 225, 217, 1,
     {{112,
       {{"Z", "Z", 27}, {"C", "C", 59}, {"Stick Down", "StickDown", 88}, {"Stick Up", "StickUp", 120},
        {"Stick Right", "StickRight", 152}, {"Stick Left", "StickLeft", 184}}}}},
    {"Classic Controller", 496, 16, 441, 497, 2,
     {{112,
       {{"Down", "Down", 24}, {"Up", "Up", 56}, {"Right", "Right", 88}, {"Left", "Left", 120}, {"y", "Y", 152},
        {"x", "X", 184}, {"b", "B", 216}, {"a", "A", 248}, {"-", "Minus", 280}, {"+", "Plus", 308},
        {"HOME", "HOME", 340}, {"L", "L", 368}, {"R", "R", 400}, {"ZL", "ZL", 432}, {"ZR", "ZR", 464}}},
      {328,
       {{"Left Stick Down", "LStickDown", 24}, {"Left Stick Up", "LStickUp", 56},
        {"Left Stick Right", "LStickRight", 88}, {"Left Stick Left", "LStickLeft", 120},
        {"Right Stick Down", "RStickDown", 152}, {"Right Stick Up", "RStickUp", 184},
        {"Right Stick Right", "RStickRight", 216}, {"Right Stick Left", "RStickLeft", 248}}}}},
};

// The settings file names the GameCube sticks crosswise: the "C-Stick" rows map the controls
// named CtrlStick... and the "Ctrl Stick" rows the controls named CStick...
const std::vector<TMappingGroup> GameCubeGroups = {
    {"Button Mapping", 16, 16, 441, 417, 0,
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

const std::vector<TMappingGroup> ProControllerGroups = {
    {"Button Mapping", 16, 16, 441, 497, 0,
     {{112,
       {{"Down", "Down", 24}, {"Up", "Up", 56}, {"Right", "Right", 88}, {"Left", "Left", 120}, {"Y", "Y", 152},
        {"X", "X", 184}, {"B", "B", 216}, {"A", "A", 248}, {"-", "Minus", 280}, {"+", "Plus", 308},
        {"HOME", "HOME", 340}, {"L", "L", 368}, {"R", "R", 400}, {"ZL", "ZL", 432}, {"ZR", "ZR", 464}}},
      {328,
       {{"Left Stick Down", "LStickDown", 24}, {"Left Stick Up", "LStickUp", 56},
        {"Left Stick Right", "LStickRight", 88}, {"Left Stick Left", "LStickLeft", 120},
        {"Left Stick Click", "LStickClick", 152}, {"Right Stick Down", "RStickDown", 184},
        {"Right Stick Up", "RStickUp", 216}, {"Right Stick Right", "RStickRight", 248},
        {"Right Stick Left", "RStickLeft", 280}, {"Right Stick Click", "RStickClick", 312}}}}},
};

}  // namespace

const std::vector<TMappingGroup>& MappingGroups(TMappingFamily family) {
  switch (family) {
    case TMappingFamily::GamePad: return GamePadGroups;
    case TMappingFamily::WiiRemote: return WiiRemoteGroups;
    case TMappingFamily::ProController: return ProControllerGroups;
    case TMappingFamily::GameCube: return GameCubeGroups;
  }
  return GamePadGroups;
}

}  // namespace kestrova
