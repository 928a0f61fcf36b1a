#pragma once
// Chooses and creates the keyboard and mouse backend, and registers it where the update cycle
// looks it up. Each platform provides CreateInputSimulation in its own folder.
//
//   auto s = CreateInputSimulation("auto");        // or "uinput", "xtest", "log", "log:PATH"
//   RegisterInputSimulation(s.Service);
//   ... s.Log, when set, is the log the vJoy and pad lines go to as well.

#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "output/input_simulation.h"
#include "output/output_log.h"
#include "output/platform_services.h"

namespace kestrova {

struct TInputSimulationSetup {
  std::shared_ptr<IFMXInputSimulationService> Service;
  // The JSON-lines log the service writes to; null for a backend that injects into the system.
  std::shared_ptr<TOutputLog> Log;
  // The backend that was chosen: "uinput", "xtest", "log" (Windows: "sendinput").
  std::string Backend;
};

// choice: "auto" tries uinput, then an X display with XTEST, then falls back to the log on standard
// output after one warning line on warnings saying why. "log:PATH" logs to a file ("log:-" is
// standard output). Throws std::runtime_error with a clear message for an unknown or unusable
// choice (and for "log:PATH" that cannot be opened).
TInputSimulationSetup CreateInputSimulation(const std::string& choice, std::ostream& warnings);
TInputSimulationSetup CreateInputSimulation(const std::string& choice);  // warnings to std::cerr

// The platform's backend words besides "log" and "log:PATH": "auto", "uinput", "xtest" on Linux;
// "auto", "sendinput" on Windows.
const std::vector<std::string>& PlatformInputSimulations();
// Those words, each followed by separator, as help and error texts list them.
std::string ListedInputSimulations(std::string_view separator);

// The parts of the choice every platform shares:
// The log backend, writing to path (standard output for "" or "-").
TInputSimulationSetup MakeLogInputSimulation(const std::string& path);
// "log" and "log:PATH" (throws for "log:" without a file name); nullopt for any other choice.
std::optional<TInputSimulationSetup> ChooseLogInputSimulation(const std::string& choice);
// The error for a choice nothing answers to, naming the platform's words.
std::runtime_error UnknownInputSimulation(const std::string& choice);

// Makes the service the one the update cycle finds (null removes it).
inline void RegisterInputSimulation(std::shared_ptr<IFMXInputSimulationService> service,
                                    TPlatformServices& services = TPlatformServices::Current()) {
  if (service)
    services.AddPlatformService(IID_IFMXInputSimulationService, std::move(service));
  else
    services.RemovePlatformService(IID_IFMXInputSimulationService);
}

}  // namespace kestrova
