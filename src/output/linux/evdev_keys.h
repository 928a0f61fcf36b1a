#pragma once
// Keyboard codes (Windows scan codes) to Linux evdev key codes, and the evdev events of one queued
// input event. Shared by the uinput and XTest backends (an X keycode is the evdev code + 8).

#include <cstdint>
#include <vector>

#include "output/linux/evdev_sink.h"
#include "output/queued_input_simulation.h"

namespace kestrova {

// The evdev key code of a keyboard code, or 0 when the key is unknown. Extended 0x45 is Num Lock,
// plain 0x45 is Pause (the tail of its E1 sequence), as the key capture produces them.
uint16_t EvdevKeyOf(uint32_t code);

// Every evdev key code the table can produce (for declaring a device's keys).
const std::vector<uint16_t>& EvdevKeyCodes();

// Mouse button 1..5 (left, right, middle, extra 1, extra 2) to BTN_*, 0 otherwise.
uint16_t EvdevButtonOf(uint8_t button);

// Appends the events of one queued event (no SYN_REPORT). Unknown keys, zero motion components and
// absolute moves (a relative device cannot place the pointer) append nothing. A wheel turn gives
// the high-resolution value (120 per notch) and, for whole notches, the classic one.
void AppendEvdevEvents(const TInputEvent& event, std::vector<TEvdevEvent>& out);

}  // namespace kestrova
