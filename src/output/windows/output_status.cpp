/*
 * Turns the facts gathered about the outputs into one status each for keyboard and mouse, pads and
 * joystick, with a short state and, for an output that is not ready, advice on what to do. Pads
 * and Joystick work as ladders: the first case that holds returns, so each later test relies on
 * the earlier ones having failed. Nothing here queries a driver; the answers rest on the facts
 * alone.
 */
#include "output/output_status.h"

namespace kestrova {
namespace {

constexpr const char* kViGEmBusPage = "https://github.com/nefarius/ViGEmBus/releases";
constexpr const char* kVJoyPage = "https://sourceforge.net/projects/vjoystick/";
constexpr uint32_t kBusNotFound = 0xE0000001;
constexpr uint32_t kBusVersionMismatch = 0xE0000008;

// Builds the status of a working output: the ready flag is set and the advice stays empty.
TOutputStatus Ready(TOutputKind kind, const char* output, std::string state = "ready") {
  return {kind, output, true, std::move(state), ""};
}

TOutputStatus Pads(const TOutputFacts& facts) {
  constexpr const char* kOutput = "Virtual pads (Xbox 360, DualShock 4)";
  const TOutputKind kind = TOutputKind::Pads;
  // Comes before the ready test so that the state says the output goes to the log.
  if (facts.PadsBackend == "log") return Ready(kind, kOutput, "ready (written to the log)");
  if (facts.PadsReady) return Ready(kind, kOutput);
  // Past this point the client library is loaded, so the connect error is what tells the remaining
  // cases apart.
  if (facts.PadsBackend != "library")
    return {kind, kOutput, false, "client library missing",
            "ViGEmClient.dll belongs beside kestrova.exe: unpack the whole zip again or reinstall Kestrova"};
  const std::string install = std::string("Install ViGEmBus from ") + kViGEmBusPage + ", then start Kestrova again";
  if (facts.PadsConnectError == kBusNotFound) return {kind, kOutput, false, "ViGEmBus driver not installed", install};
  if (facts.PadsConnectError == kBusVersionMismatch)
    return {kind, kOutput, false, "ViGEmBus driver too old",
            std::string("Install the latest ViGEmBus from ") + kViGEmBusPage + ", then start Kestrova again"};
  // Any other connect error ends here. PadsProblem has to be worded so that it reads on after "the
  // pad ".
  return {kind, kOutput, false, "the pad " + facts.PadsProblem,
          std::string("Restart the PC; if that does not help, reinstall ViGEmBus from ") + kViGEmBusPage};
}

TOutputStatus Joystick(const TOutputFacts& facts) {
  constexpr const char* kOutput = "Joystick (vJoy)";
  const TOutputKind kind = TOutputKind::Joystick;
  if (facts.JoystickBackend == "log") return Ready(kind, kOutput, "ready (written to the log)");
  if (facts.JoystickReady) return Ready(kind, kOutput);
  const std::string again = ", then start Kestrova again";
  if (facts.JoystickBackend != "library")
    return {kind, kOutput, false, "not installed", std::string("Install vJoy from ") + kVJoyPage + again};
  // Has to come before the device test: TVJoy leaves the status of device 1 at VJoyMissing while
  // the driver is not enabled, which would otherwise be blamed on the device.
  if (!facts.JoystickEnabled)
    return {kind, kOutput, false, "driver not enabled", "Enable vJoy in \"Configure vJoy\"" + again};
  if (facts.JoystickFirstDevice == VJoyMissing)
    return {kind, kOutput, false, "device 1 not enabled", "Enable device 1 in \"Configure vJoy\"" + again};
  return {kind, kOutput, false, "every device in use", "Close the other program that feeds vJoy" + again};
}

}  // namespace

// The order is fixed: keyboard and mouse, pads, joystick. The first has no failing case; its
// backend only changes the wording.
std::vector<TOutputStatus> DescribeOutputs(const TOutputFacts& facts) {
  const bool logged = facts.InputBackend == "log";
  return {Ready(TOutputKind::KeyboardMouse, "Keyboard and mouse", logged ? "ready (written to the log)" : "ready"),
          Pads(facts), Joystick(facts)};
}

}  // namespace kestrova
