#pragma once
// Chooses and creates the backends of the virtual joystick and the virtual pads, as
// CreateInputSimulation does for the keyboard and mouse. Each platform provides these functions in
// its own folder (output/linux, output/windows).
//
//   auto input = CreateInputSimulation(spec);
//   auto vjoy = CreateVJoy("auto", input.Log).Api;         // TVJoy; absent features when no backend
//   auto pads = CreateViGEmApi("auto", input.Log).Api;     // shared by both pads
//   TXboxController xbox(pads);
//   TDualShockController ds4(pads);
//
// kind:
//   "auto"    Linux: uinput devices when /dev/uinput can be used; otherwise the log backend when
//             log is set (the keyboard and mouse go to a log), else none.
//             Windows: vJoyInterface.dll / ViGEmClient.dll when installed; otherwise the log
//             backend when log is set, else none.
//   "uinput"  Linux only: the uinput devices; throws when /dev/uinput cannot be used.
//   "library" Windows only: the installed driver library, or none when it is not installed.
//   "log"     the log backend, writing to log (standard output when log is null).
//   "none"    no device: its features are absent.
// Throws std::runtime_error with a clear message for an unknown kind. A driver library that lacks
// a required function throws its "Error %d: Failed to get the address of the %s function." text.
// The result tells the backend chosen beside the device (see TDeviceChoice).

#include <functional>
#include <memory>
#include <string>

#include "output/output_log.h"
#include "output/vigem.h"
#include "output/vjoy.h"

namespace kestrova {

template <class TApiPtr>
struct TDeviceChoice {
  TApiPtr Api;          // null: no device
  std::string Backend;  // "uinput", "library", "log" or "none"
  // When "none" was chosen for "auto" or the platform's kind: why the platform's backend was not
  // there (words after the device's name); else empty.
  std::string Note;
};

// Null Api: no vJoy (TVJoy then reports itself unavailable).
TDeviceChoice<std::unique_ptr<IVJoyApi>> CreateVJoyApi(const std::string& kind, std::shared_ptr<TOutputLog> log);
// Null Api: no pads (both then report themselves unavailable).
TDeviceChoice<std::shared_ptr<IViGEmApi>> CreateViGEmApi(const std::string& kind, std::shared_ptr<TOutputLog> log);

// The platform's own backend of one device, for the choice the platforms share below.
template <class TApiPtr>
struct TPlatformDeviceBackend {
  std::string Kind;                      // "uinput" or "library"
  std::function<TApiPtr()> Create;       // null when the backend is not usable on this machine
  std::string UnusableError;             // thrown when Kind is asked for but unusable; empty: none instead
  std::string AbsentNote;                // why none was chosen instead (TDeviceChoice::Note)
};

// The kind words, the log fallback and the error texts, the same on every platform: "auto" and
// platform.Kind try platform.Create; "auto" then falls back to the log when log is set.
TDeviceChoice<std::unique_ptr<IVJoyApi>> ChooseVJoyApi(
    const std::string& kind, std::shared_ptr<TOutputLog> log,
    const TPlatformDeviceBackend<std::unique_ptr<IVJoyApi>>& platform);
TDeviceChoice<std::shared_ptr<IViGEmApi>> ChooseViGEmApi(
    const std::string& kind, std::shared_ptr<TOutputLog> log,
    const TPlatformDeviceBackend<std::shared_ptr<IViGEmApi>>& platform);

inline TDeviceChoice<std::unique_ptr<TVJoy>> CreateVJoy(const std::string& kind, std::shared_ptr<TOutputLog> log) {
  auto choice = CreateVJoyApi(kind, std::move(log));
  return {std::make_unique<TVJoy>(std::move(choice.Api)), std::move(choice.Backend), std::move(choice.Note)};
}

}  // namespace kestrova
