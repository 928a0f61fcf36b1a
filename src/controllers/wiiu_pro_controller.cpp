/*
 * Holds the Wii U Pro Controller's control table and builds the controller's controls from it.
 */
#include "controllers/wiiu_pro_controller.h"

namespace kestrova {
namespace {
// The first 15 rows match the Classic Controller's table, but from 0x00010000 on the masks differ:
// that bit is RStickClick here and LStickLeft there. The two click rows also push the sticks to
// indices 17 to 20 and 21 to 24.
constexpr TControlSpec ProControls[] = {
    {"Up", 0x00000001, false},          {"Left", 0x00000002, false},        {"ZR", 0x00000004, false},
    {"X", 0x00000008, false},           {"A", 0x00000010, false},           {"Y", 0x00000020, false},
    {"B", 0x00000040, false},           {"ZL", 0x00000080, false},          {"R", 0x00000200, false},
    {"Plus", 0x00000400, false},        {"HOME", 0x00000800, false},        {"Minus", 0x00001000, false},
    {"L", 0x00002000, false},           {"Down", 0x00004000, false},        {"Right", 0x00008000, false},
    {"RStickClick", 0x00010000, false}, {"LStickClick", 0x00020000, false}, {"LStickLeft", 0x00040000, true},
    {"LStickRight", 0x00080000, true},  {"LStickDown", 0x00100000, true},   {"LStickUp", 0x00200000, true},
    {"RStickLeft", 0x00400000, true},   {"RStickRight", 0x00800000, true},  {"RStickDown", 0x01000000, true},
    {"RStickUp", 0x02000000, true},
};
}  // namespace

TWiiUProController::TWiiUProController() : TController("WiiUProController") { CreateControls(ProControls); }

}  // namespace kestrova
