#pragma once
// What the key capture makes of the input it sees: the assignment code of a mouse button, a wheel
// turn or a key. Platform faces translate their events into these calls.

#include <cstdint>

#include "output/assignment_code.h"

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

// The evdev key number of an X11 keycode (keycode - 8), or 0 below the first keycode.
inline uint16_t EvdevKeyOfX11Keycode(uint32_t keycode) {
  return keycode >= 8 && keycode < 8 + 0x300 ? static_cast<uint16_t>(keycode - 8) : 0;
}

}  // namespace kestrova
