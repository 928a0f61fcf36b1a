#include "output/simulation_factory.h"

#include <iostream>
#include <stdexcept>

#include "output/linux/uinput_input_simulation.h"
#include "output/linux/xtest_input_simulation.h"
#include "output/log_input_simulation.h"

namespace kestrova {
namespace {

TInputSimulationSetup MakeLog(const std::string& path) {
  TInputSimulationSetup setup;
  setup.Log = std::make_shared<TOutputLog>(path);
  setup.Service = std::make_shared<TLogInputSimulation>(setup.Log);
  setup.Backend = "log";
  return setup;
}

TInputSimulationSetup MakeUinput() {
  TInputSimulationSetup setup;
  setup.Service = std::make_shared<TUinputInputSimulation>(TUinputInputSimulation::CreateDevice());
  setup.Backend = "uinput";
  return setup;
}

TInputSimulationSetup MakeXTest() {
  TInputSimulationSetup setup;
  setup.Service = std::make_shared<TXTestInputSimulation>();
  setup.Backend = "xtest";
  return setup;
}

}  // namespace

TInputSimulationSetup CreateInputSimulation(const std::string& choice, std::ostream& warnings) {
  if (choice == "log") return MakeLog("");
  if (choice.rfind("log:", 0) == 0) {
    std::string path = choice.substr(4);
    if (path.empty()) throw std::runtime_error("The output backend \"log:\" needs a file name (or - for standard output)");
    return MakeLog(path);
  }
  if (choice == "uinput") {
    try {
      return MakeUinput();
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("The uinput output backend is not usable: ") + e.what());
    }
  }
  if (choice == "xtest") {
    try {
      return MakeXTest();
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("The xtest output backend is not usable: ") + e.what());
    }
  }
  if (choice == "auto") {
    std::string uinputWhy, xWhy;
    try {
      return MakeUinput();
    } catch (const std::exception& e) {
      uinputWhy = e.what();
    }
    try {
      return MakeXTest();
    } catch (const std::exception& e) {
      xWhy = e.what();
    }
    warnings << "kestrova: warning: no keyboard and mouse output (" << uinputWhy << "; " << xWhy
             << "); writing the input events to standard output instead" << std::endl;
    return MakeLog("");
  }
  throw std::runtime_error("Unknown output backend \"" + choice + "\" (expected auto, uinput, xtest, log or log:PATH)");
}

TInputSimulationSetup CreateInputSimulation(const std::string& choice) { return CreateInputSimulation(choice, std::cerr); }

}  // namespace kestrova
