/*
 * Holds the GameCube control table and builds the controller's controls from it.
 */
#include "controllers/gamecube_controller.h"

namespace kestrova {
namespace {
// Row position matters as much as the mask: SetCStick passes rows 12 to 15 and SetControlStick
// rows 16 to 19, so a row inserted before them would send stick movement to the wrong controls. A
// button word of 0x0101 presses Left and A.
constexpr TControlSpec GameCubeControls[] = {
    {"Left", 0x00000001, false},          {"Right", 0x00000002, false},         {"Down", 0x00000004, false},
    {"Up", 0x00000008, false},            {"Z", 0x00000010, false},             {"R", 0x00000020, false},
    {"L", 0x00000040, false},             {"A", 0x00000100, false},             {"B", 0x00000200, false},
    {"X", 0x00000400, false},             {"Y", 0x00000800, false},             {"Start", 0x00001000, false},
    {"CtrlStickLeft", 0x00100000, true},  {"CtrlStickRight", 0x00200000, true}, {"CtrlStickDown", 0x00400000, true},
    {"CtrlStickUp", 0x00800000, true},    {"CStickLeft", 0x00010000, true},     {"CStickRight", 0x00020000, true},
    {"CStickDown", 0x00040000, true},     {"CStickUp", 0x00080000, true},
};
}  // namespace

TGameCubeController::TGameCubeController() : TController("GameCubeController") { CreateControls(GameCubeControls); }

}  // namespace kestrova
