#pragma once
// What each kind of output can do right now, told in the window's settings page, the assignment
// menu and at a headless start, so that a user learns which driver is missing and where to get it.
// The facts are gathered the same way everywhere; the words are the platform's (its drivers and
// fixes differ), from output/linux or output/windows.

#include <cstdint>
#include <string>
#include <vector>

#include "output/vigem.h"
#include "output/vjoy.h"

namespace kestrova {

enum class TOutputKind : uint8_t { KeyboardMouse, Pads, Joystick };

struct TOutputStatus {
  TOutputKind Kind = TOutputKind::KeyboardMouse;
  std::string Output;  // "Keyboard and mouse"
  bool Ready = false;
  std::string State;   // "ready", "ViGEmBus driver not installed"
  std::string Advice;  // what to do about it; empty when ready
};

// What the devices reported when they were made.
struct TOutputFacts {
  std::string InputBackend;  // "sendinput", "uinput", "xtest", "log"
  // "library", "uinput", "log" or "none", as the device factory chose.
  std::string JoystickBackend;
  bool JoystickEnabled = false;  // the driver is enabled
  bool JoystickReady = false;    // and a device was acquired
  int JoystickFirstDevice = VJoyMissing;
  std::string PadsBackend;
  bool PadsReady = false;
  uint32_t PadsConnectError = VIGEM_ERROR_NONE;
  std::string PadsProblem;  // the pad's own words for a failed connection, or why there is no library
};

TOutputFacts GatherOutputFacts(const std::string& inputBackend, const std::string& joystickBackend, const TVJoy* vjoy,
                               const std::string& padsBackend, const TViGEm* pad, const std::string& padsAbsent);

// One line per output: keyboard and mouse, the virtual pads, the joystick (the platform's words).
std::vector<TOutputStatus> DescribeOutputs(const TOutputFacts& facts);

// "Virtual pads: ViGEmBus driver not installed. Install ..." as one line of text.
std::string OutputStatusLine(const TOutputStatus& status);

}  // namespace kestrova
