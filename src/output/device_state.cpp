/*
 * Gives the short names of hat directions and pad buttons, using the enumeration value as the
 * index into a constant table, so only declared enumerators may be passed.
 */
#include "output/device_state.h"

namespace kestrova {

namespace {
// Must keep THatDirection's order: E is 2 and Centred is 8, the last entry.
constexpr std::string_view kHatNames[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW", "centred"};
constexpr std::string_view kXboxNames[XboxButtonCount] = {
    "DPadUp", "DPadDown", "DPadLeft", "DPadRight", "Start", "Back", "LeftThumb", "RightThumb",
    "LeftShoulder", "RightShoulder", "Guide", "A", "B", "X", "Y"};
constexpr std::string_view kDS4Names[DS4ButtonCount] = {
    "Square", "Cross", "Circle", "Triangle", "L1", "R1", "L2", "R2", "Share", "Options", "L3", "R3", "PS",
    "TouchpadClick"};
}  // namespace

std::string_view HatDirectionName(THatDirection direction) { return kHatNames[static_cast<size_t>(direction)]; }
std::string_view XboxButtonName(TXboxButton button) { return kXboxNames[static_cast<size_t>(button)]; }
std::string_view DS4ButtonName(TDS4Button button) { return kDS4Names[static_cast<size_t>(button)]; }

}  // namespace kestrova
