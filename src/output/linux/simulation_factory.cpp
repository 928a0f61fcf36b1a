/*
 * Picks the keyboard and mouse output from the user's word. Log choices are tried first, then the
 * backends by name, while "auto" goes from uinput to XTest to the log. The makers report failure
 * by throwing: for a named backend the error goes on to the caller with the name added, but "auto"
 * collects the reasons and warns only when both have failed.
 */
#include "output/simulation_factory.h"

#include <iostream>
#include <stdexcept>
#include <utility>

#include "output/linux/uinput_input_simulation.h"
#include "output/linux/xtest_input_simulation.h"

namespace kestrova {
namespace {

TInputSimulationSetup MakeUinput() {
  TInputSimulationSetup setup;
  // The keyboard first: its failure is the one to report.
  auto keyboard = TUinputInputSimulation::CreateDevice(TUinputInputSimulation::KeyboardSpec());
  // If this throws, the keyboard's sink goes out of scope and its device is removed again, so no
  // half-made pair stays behind.
  auto mouse = TUinputInputSimulation::CreateDevice(TUinputInputSimulation::MouseSpec());
  setup.Service = std::make_shared<TUinputInputSimulation>(std::move(keyboard), std::move(mouse));
  setup.Backend = "uinput";
  return setup;
}

TInputSimulationSetup MakeXTest() {
  TInputSimulationSetup setup;
  setup.Service = std::make_shared<TXTestInputSimulation>();
  setup.Backend = "xtest";
  return setup;
}

// A backend asked for by name: its failure is the user's error, with the reason.
TInputSimulationSetup MakeNamed(TInputSimulationSetup (*make)(), const std::string& name) {
  try {
    return make();
  } catch (const std::exception& e) {
    throw std::runtime_error("The " + name + " output backend is not usable: " + e.what());
  }
}

}  // namespace

const std::vector<std::string>& PlatformInputSimulations() {
  static const std::vector<std::string> words = {"auto", "uinput", "xtest"};
  return words;
}

TInputSimulationSetup CreateInputSimulation(const std::string& choice, std::ostream& warnings) {
  // An empty result means the word does not ask for the log, and the tests below decide.
  if (auto log = ChooseLogInputSimulation(choice)) return std::move(*log);
  if (choice == "uinput") return MakeNamed(MakeUinput, choice);
  if (choice == "xtest") return MakeNamed(MakeXTest, choice);
  if (choice == "auto") {
    std::string uinputWhy, xWhy;
    try {
      return MakeUinput();
    } catch (const std::exception& e) {
      // The text is copied because the exception ends with its handler, and the reason is needed
      // only if XTest fails as well.
      uinputWhy = e.what();
    }
    try {
      return MakeXTest();
    } catch (const std::exception& e) {
      xWhy = e.what();
    }
    warnings << "kestrova: warning: no keyboard and mouse output (" << uinputWhy << "; " << xWhy
             << "); writing the input events to standard output instead" << std::endl;
    return MakeLogInputSimulation("");
  }
  // Reached only by a word that matched nothing above, since each earlier branch returns or
  // throws.
  throw UnknownInputSimulation(choice);
}

TInputSimulationSetup CreateInputSimulation(const std::string& choice) { return CreateInputSimulation(choice, std::cerr); }

}  // namespace kestrova
