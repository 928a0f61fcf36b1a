/*
 * Holds the Wii U GamePad's control table and builds the controller's controls from it.
 */
#include "controllers/wiiu_gamepad.h"

namespace kestrova {
namespace {
// The stick rows run down, up, right, left, unlike the other controllers' tables. SetLeftStick
// therefore passes 26, 25, 23, 24 and SetRightStick 22, 21, 19, 20 to get left, right, down, up.
// Reordering rows means changing those indices too.
constexpr TControlSpec GamePadControls[] = {
    {"SYNC", 0x00000001, false},        {"HOME", 0x00000002, false},        {"Minus", 0x00000004, false},
    {"Plus", 0x00000008, false},        {"R", 0x00000010, false},           {"L", 0x00000020, false},
    {"ZR", 0x00000040, false},          {"ZL", 0x00000080, false},          {"Down", 0x00000100, false},
    {"Up", 0x00000200, false},          {"Right", 0x00000400, false},       {"Left", 0x00000800, false},
    {"Y", 0x00001000, false},           {"X", 0x00002000, false},           {"B", 0x00004000, false},
    {"A", 0x00008000, false},           {"TV", 0x00010000, false},          {"RStickClick", 0x00020000, false},
    {"LStickClick", 0x00040000, false}, {"RStickDown", 0x00800000, true},   {"RStickUp", 0x01000000, true},
    {"RStickRight", 0x02000000, true},  {"RStickLeft", 0x04000000, true},   {"LStickDown", 0x08000000, true},
    {"LStickUp", 0x10000000, true},     {"LStickRight", 0x20000000, true},  {"LStickLeft", 0x40000000, true},
};
}  // namespace

TWiiUGamePad::TWiiUGamePad() : TController("WiiUGamePad") { CreateControls(GamePadControls); }

}  // namespace kestrova
