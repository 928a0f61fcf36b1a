#pragma once
// What the key capture makes of the input it sees: the assignment code of a mouse button, a wheel
// turn or a key. Platform faces translate their events into these calls.

#include <cstdint>

#include "mapping/assignment_code.h"

namespace kestrova {

// Mouse button 1 to 5 (left, right, middle, back, forward) gives "Click 1" to "Click 5"; any other
// number gives 0 (no code).
AssignmentCode CapturedMouseButton(int button);

// A wheel turn. delta: the turn in the system's sense (vertical: positive away from the user;
// horizontal: positive to the right). Positive gives Scroll Up / Scroll Right, zero or negative
// Scroll Down / Scroll Left.
AssignmentCode CapturedWheel(bool horizontal, int delta);

// A key given by its Linux evdev key number (an X11 or Wayland keycode is that number + 8): the
// keyboard code with the Windows scan code and the E0 bit, or 0 for a key without a scan code.
// Num Lock gives scan code 0x45 with the extended bit, Pause 0x45 without, as on Windows.
AssignmentCode CapturedEvdevKey(uint16_t evdevKey);

// What the Windows raw-input capture reads: a mouse record's button flags and button data (the
// wheel delta, signed), or a keyboard record's make code, flags and virtual key. Kept free of
// <windows.h>, with the constants it needs, so that the rules hold and are tested everywhere.
namespace raw_input {
inline constexpr uint16_t LeftDown = 0x0001, RightDown = 0x0004, MiddleDown = 0x0010, Button4Down = 0x0040,
                          Button5Down = 0x0100, Wheel = 0x0400, HorizontalWheel = 0x0800;
inline constexpr uint16_t KeyE0 = 0x02, KeyE1 = 0x04;
inline constexpr uint16_t VkShift = 0x10, VkPause = 0x13, VkNumLock = 0x90, VkNone = 0xFF;
}  // namespace raw_input

// The code of a raw mouse record: the first of left, right, middle, 4th and 5th button down,
// wheel and horizontal wheel that its flags carry; 0 for a move or a release.
AssignmentCode CapturedRawMouse(uint16_t buttonFlags, uint16_t buttonData);

// The system's key mapping (MapVirtualKey), passed in.
struct TKeyMapping {
  uint16_t (*ScanOfVirtualKey)(uint16_t virtualKey);  // MAPVK_VK_TO_VSC
  uint16_t (*LeftOrRightShift)(uint16_t makeCode);    // MAPVK_VSC_TO_VK_EX
};

// The code of a raw keyboard record (a press or a release alike): the make code with the E0 bit;
// Num Lock as an extended key, Pause (an E1 sequence) as scan code 0x45. 0 for a record without
// a key of its own (virtual key 0xFF).
AssignmentCode CapturedRawKey(uint16_t makeCode, uint16_t flags, uint16_t virtualKey, const TKeyMapping& mapping);

// The evdev key number of an X11 keycode (keycode - 8), or 0 below the first keycode.
inline uint16_t EvdevKeyOfX11Keycode(uint32_t keycode) {
  return keycode >= 8 && keycode < 8 + 0x300 ? static_cast<uint16_t>(keycode - 8) : 0;
}

}  // namespace kestrova
