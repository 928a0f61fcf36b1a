#pragma once
// Chooses and creates the backends of the virtual joystick and the virtual pads, as
// CreateInputSimulation does for the keyboard and mouse. Each platform provides these functions in
// its own folder (output/linux, output/windows).
//
//   auto input = CreateInputSimulation(spec);
//   auto vjoy = CreateVJoy("auto", input.Log);             // TVJoy; absent features when no backend
//   auto pads = CreateViGEmApi("auto", input.Log);         // shared by both pads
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
// backend, when given, receives the backend chosen: "uinput", "library", "log" or "none".
// absent, when given, receives why the platform's backend was not there when "none" was chosen for
// "auto" or the platform's kind (words after the device's name), else nothing.

#include <functional>
#include <memory>
#include <string>

#include "output/output_log.h"
#include "output/vigem.h"
#include "output/vjoy.h"

namespace kestrova {

// Null: no vJoy (TVJoy then reports itself unavailable).
std::unique_ptr<IVJoyApi> CreateVJoyApi(const std::string& kind, std::shared_ptr<TOutputLog> log,
                                        std::string* backend = nullptr);
// Null: no pads (both then report themselves unavailable).
std::shared_ptr<IViGEmApi> CreateViGEmApi(const std::string& kind, std::shared_ptr<TOutputLog> log,
                                          std::string* backend = nullptr, std::string* absent = nullptr);

// The platform's own backend of one device, for the choice the platforms share below.
template <class TApiPtr>
struct TPlatformDeviceBackend {
  std::string Kind;                      // "uinput" or "library"
  std::function<TApiPtr()> Create;       // null when the backend is not usable on this machine
  std::string UnusableError;             // thrown when Kind is asked for but unusable; empty: none instead
  std::string AbsentProblem;             // why none was chosen instead (see CreateViGEmApi's absent)
};

// The kind words, the log fallback and the error texts, the same on every platform: "auto" and
// platform.Kind try platform.Create; "auto" then falls back to the log when log is set.
std::unique_ptr<IVJoyApi> ChooseVJoyApi(const std::string& kind, std::shared_ptr<TOutputLog> log, std::string* backend,
                                        const TPlatformDeviceBackend<std::unique_ptr<IVJoyApi>>& platform);
std::shared_ptr<IViGEmApi> ChooseViGEmApi(const std::string& kind, std::shared_ptr<TOutputLog> log,
                                          std::string* backend,
                                          const TPlatformDeviceBackend<std::shared_ptr<IViGEmApi>>& platform,
                                          std::string* absent = nullptr);

inline std::unique_ptr<TVJoy> CreateVJoy(const std::string& kind, std::shared_ptr<TOutputLog> log,
                                         std::string* backend = nullptr) {
  return std::make_unique<TVJoy>(CreateVJoyApi(kind, std::move(log), backend));
}

}  // namespace kestrova
