/*
 * Builds the log backend and the texts that list the backend words. A choice that is not a log
 * choice comes back as nullopt, which leaves it to the caller.
 */
#include "output/simulation_factory.h"

#include "output/log_input_simulation.h"

namespace kestrova {

TInputSimulationSetup MakeLogInputSimulation(const std::string& path) {
  TInputSimulationSetup setup;
  setup.Log = std::make_shared<TOutputLog>(path);
  // The service and setup.Log share one log object.
  setup.Service = std::make_shared<TLogInputSimulation>(setup.Log);
  setup.Backend = "log";
  return setup;
}

std::optional<TInputSimulationSetup> ChooseLogInputSimulation(const std::string& choice) {
  if (choice == "log") return MakeLogInputSimulation("");
  // Searching back from position 0 can match only at the start, so this is a prefix test.
  if (choice.rfind("log:", 0) != 0) return std::nullopt;
  std::string path = choice.substr(4);
  if (path.empty()) throw std::runtime_error("The output backend \"log:\" needs a file name (or - for standard output)");
  return MakeLogInputSimulation(path);
}

std::string ListedInputSimulations(std::string_view separator) {
  std::string list;
  // The separator also follows the last word, so the error text can go straight on with "log or
  // log:PATH".
  for (const auto& word : PlatformInputSimulations()) (list += word) += separator;
  return list;
}

std::runtime_error UnknownInputSimulation(const std::string& choice) {
  return std::runtime_error("Unknown output backend \"" + choice + "\" (expected " + ListedInputSimulations(", ") +
                            "log or log:PATH)");
}

}  // namespace kestrova
