#include "mapping/key_capture.h"

#include <array>

namespace kestrova {

AssignmentCode CapturedMouseButton(int button) {
  if (button < 1 || button > 5) return codes::None;
  return codes::MouseButton1 + static_cast<AssignmentCode>(button - 1) * 0x10000;
}

AssignmentCode CapturedWheel(bool horizontal, int delta) {
  if (horizontal) return delta > 0 ? codes::WheelRight : codes::WheelLeft;
  return delta > 0 ? codes::WheelUp : codes::WheelDown;
}

AssignmentCode CapturedRawMouse(uint16_t buttonFlags, uint16_t buttonData) {
  using namespace raw_input;
  const int delta = static_cast<int16_t>(buttonData);
  if (buttonFlags & LeftDown) return CapturedMouseButton(1);
  if (buttonFlags & RightDown) return CapturedMouseButton(2);
  if (buttonFlags & MiddleDown) return CapturedMouseButton(3);
  if (buttonFlags & Button4Down) return CapturedMouseButton(4);
  if (buttonFlags & Button5Down) return CapturedMouseButton(5);
  if (buttonFlags & Wheel) return CapturedWheel(false, delta);
  if (buttonFlags & HorizontalWheel) return CapturedWheel(true, delta);
  return codes::None;
}

AssignmentCode CapturedRawKey(uint16_t makeCode, uint16_t flags, uint16_t virtualKey, const TKeyMapping& mapping) {
  using namespace raw_input;
  if (virtualKey == VkNone) return codes::None;
  uint32_t scan = makeCode;
  if (virtualKey == VkNumLock) {
    // Num Lock comes without E0 but is coded as an extended key.
    scan = mapping.ScanOfVirtualKey(VkNumLock) + 0x100u;
  } else if (virtualKey == VkShift) {
    virtualKey = mapping.LeftOrRightShift(makeCode);
  }
  if (flags & KeyE1) scan = virtualKey == VkPause ? 0x45u : mapping.ScanOfVirtualKey(virtualKey);
  return (scan << 16) | ((flags & KeyE0) ? codes::ExtendedKey : 0u);
}

namespace {

// evdev key number -> keyboard code. Numbers 1 to 0x53 are scan set 1 itself; the rest are the
// other keys with the numbers Windows gives them (E0 keys among them).
const std::array<AssignmentCode, 256>& EvdevTable() {
  static const std::array<AssignmentCode, 256> table = [] {
    std::array<AssignmentCode, 256> t{};
    for (uint16_t key = 0x01; key <= 0x53; ++key) t[key] = codes::Key(static_cast<uint8_t>(key));
    struct TEntry {
      uint16_t Evdev;
      uint8_t Scan;
      bool Extended;
    };
    static constexpr TEntry extra[] = {
        {69, 0x45, true},    // Num Lock, coded as an extended key
        {86, 0x56, false},   // the key left of Z on 105-key boards
        {87, 0x57, false},   // F11
        {88, 0x58, false},   // F12
        {96, 0x1C, true},    // keypad Enter
        {97, 0x1D, true},    // right Ctrl
        {98, 0x35, true},    // keypad /
        {99, 0x37, true},    // Print Screen
        {100, 0x38, true},   // right Alt
        {102, 0x47, true},   // Home
        {103, 0x48, true},   // Up
        {104, 0x49, true},   // Page Up
        {105, 0x4B, true},   // Left
        {106, 0x4D, true},   // Right
        {107, 0x4F, true},   // End
        {108, 0x50, true},   // Down
        {109, 0x51, true},   // Page Down
        {110, 0x52, true},   // Insert
        {111, 0x53, true},   // Delete
        {119, 0x45, false},  // Pause (the tail of its E1 sequence)
        {125, 0x5B, true},   // left Windows key
        {126, 0x5C, true},   // right Windows key
        {127, 0x5D, true},   // Menu
        // Beyond the 104-key board, with the scan codes Windows reports for these keys.
        {117, 0x59, false},  // keypad =
        {121, 0x7E, false},  // keypad ,
        {183, 0x64, false}, {184, 0x65, false}, {185, 0x66, false}, {186, 0x67, false},  // F13-F16
        {187, 0x68, false}, {188, 0x69, false}, {189, 0x6A, false}, {190, 0x6B, false},  // F17-F20
        {191, 0x6C, false}, {192, 0x6D, false}, {193, 0x6E, false}, {194, 0x76, false},  // F21-F24
        {85, 0x29, false},   // Zenkaku/Hankaku: the key left of 1, where Windows reports it
        {89, 0x73, false},   // Ro
        {92, 0x79, false},   // Henkan
        {93, 0x70, false},   // Katakana/Hiragana
        {94, 0x7B, false},   // Muhenkan
        {122, 0x72, false},  // Hangul
        {123, 0x71, false},  // Hanja
        {124, 0x7D, false},  // Yen
        {113, 0x20, true},   // Mute
        {114, 0x2E, true},   // Volume Down
        {115, 0x30, true},   // Volume Up
        {128, 0x68, true},   // browser Stop
        {140, 0x21, true},   // Calculator
        {155, 0x6C, true},   // Mail
        {156, 0x66, true},   // browser Favorites
        {157, 0x6B, true},   // My Computer
        {158, 0x6A, true},   // browser Back
        {159, 0x69, true},   // browser Forward
        {163, 0x19, true},   // Next Track
        {164, 0x22, true},   // Play/Pause
        {165, 0x10, true},   // Previous Track
        {166, 0x24, true},   // Stop (media)
        {172, 0x32, true},   // browser Home
        {173, 0x67, true},   // browser Refresh
        {217, 0x65, true},   // browser Search
        {226, 0x6D, true},   // Media Select
    };
    for (const TEntry& e : extra) t[e.Evdev] = codes::Key(e.Scan, e.Extended);
    return t;
  }();
  return table;
}

}  // namespace

AssignmentCode CapturedEvdevKey(uint16_t evdevKey) {
  return evdevKey < EvdevTable().size() ? EvdevTable()[evdevKey] : codes::None;
}

}  // namespace kestrova
