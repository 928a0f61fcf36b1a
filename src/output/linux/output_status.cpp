/*
 * Turns backend names and ready flags into status rows in a fixed order: keyboard and mouse, pads,
 * joystick. The first row is always given as ready and only its wording varies; the others are
 * judged by Device().
 */
#include "output/output_status.h"

namespace kestrova {
namespace {

constexpr const char* kAllowUinput =
    "Allow /dev/uinput for your user (the README's \"Output on Linux\" tells how), then start Kestrova again";

// The log backend counts as ready whatever the flag says. Any other name than uinput, an empty one
// included, gets the advice.
TOutputStatus Device(TOutputKind kind, const char* output, const std::string& backend, bool ready) {
  if (backend == "log") return {kind, output, true, "ready (written to the log)", ""};
  if (backend == "uinput" && ready) return {kind, output, true, "ready", ""};
  return {kind, output, false, "/dev/uinput cannot be used", kAllowUinput};
}

}  // namespace

std::vector<TOutputStatus> DescribeOutputs(const TOutputFacts& facts) {
  TOutputStatus keys{TOutputKind::KeyboardMouse, "Keyboard and mouse", true, "ready", ""};
  if (facts.InputBackend == "log") keys.State = "ready (written to the log)";
  if (facts.InputBackend == "xtest") keys.State = "ready (XTest)";
  return {keys, Device(TOutputKind::Pads, "Virtual pads (Xbox 360, DualShock 4)", facts.PadsBackend, facts.PadsReady),
          Device(TOutputKind::Joystick, "Joystick", facts.JoystickBackend, facts.JoystickReady)};
}

}  // namespace kestrova
