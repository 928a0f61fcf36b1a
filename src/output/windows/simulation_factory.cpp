#include "output/simulation_factory.h"

#include <iostream>
#include <stdexcept>

#include "output/log_input_simulation.h"
#include "output/windows/win_input_simulation.h"

namespace kestrova {
namespace {

TInputSimulationSetup MakeLog(const std::string& path) {
  TInputSimulationSetup setup;
  setup.Log = std::make_shared<TOutputLog>(path);
  setup.Service = std::make_shared<TLogInputSimulation>(setup.Log);
  setup.Backend = "log";
  return setup;
}

}  // namespace

// SendInput is part of every Windows desktop, so "auto" needs no fallback here.
TInputSimulationSetup CreateInputSimulation(const std::string& spec, std::ostream&) {
  if (spec == "auto" || spec == "sendinput") {
    TInputSimulationSetup setup;
    setup.Service = std::make_shared<TWinInputSimulation>();
    setup.Backend = "sendinput";
    return setup;
  }
  if (spec == "log") return MakeLog("");
  if (spec.rfind("log:", 0) == 0) {
    std::string path = spec.substr(4);
    if (path.empty()) throw std::runtime_error("The output backend \"log:\" needs a file name (or - for standard output)");
    return MakeLog(path);
  }
  throw std::runtime_error("Unknown output backend \"" + spec + "\" (expected auto, sendinput, log or log:PATH)");
}

TInputSimulationSetup CreateInputSimulation(const std::string& spec) { return CreateInputSimulation(spec, std::cerr); }

}  // namespace kestrova
