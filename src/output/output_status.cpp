/*
 * Copies the state of the output devices into plain facts and joins a status into one line of
 * text. Either device pointer may be null; its facts then keep their defaults.
 */
#include "output/output_status.h"

namespace kestrova {

TOutputFacts GatherOutputFacts(const std::string& inputBackend, const std::string& joystickBackend, const TVJoy* vjoy,
                               const std::string& padsBackend, const TViGEm* pad, const std::string& padsAbsent) {
  TOutputFacts facts;
  facts.InputBackend = inputBackend;
  facts.JoystickBackend = joystickBackend;
  if (vjoy) {
    facts.JoystickEnabled = vjoy->Enabled();
    facts.JoystickReady = vjoy->Ready();
    facts.JoystickFirstDevice = vjoy->FirstDeviceStatus();
  }
  facts.PadsBackend = padsBackend;
  if (pad) {
    facts.PadsReady = pad->Available();
    facts.PadsConnectError = pad->ConnectError();
    facts.PadsProblem = pad->Problem();
  }
  // The pad's own problem text comes first; padsAbsent fills in when there is no pad or it gave no
  // text.
  if (facts.PadsProblem.empty()) facts.PadsProblem = padsAbsent;
  return facts;
}

std::string OutputStatusLine(const TOutputStatus& status) {
  std::string line = status.Output + ": " + status.State;
  if (!status.Advice.empty()) line += ". " + status.Advice;
  return line;
}

}  // namespace kestrova
