/*
 * Picks the keyboard and mouse backend for Windows from the user's word. The SendInput words are
 * handled here, other words are offered to the shared log chooser, and a word that it does not
 * take either ends in an exception.
 */
#include "output/simulation_factory.h"

#include <iostream>

#include "output/windows/win_input_simulation.h"

namespace kestrova {

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<std::string>& PlatformInputSimulations() {
  static const std::vector<std::string> words = {"auto", "sendinput"};
  return words;
}

// SendInput is part of every Windows desktop, so "auto" needs no fallback here.
TInputSimulationSetup CreateInputSimulation(const std::string& choice, std::ostream&) {
  if (choice == "auto" || choice == "sendinput") {
    TInputSimulationSetup setup;
    setup.Service = std::make_shared<TWinInputSimulation>();
    setup.Backend = "sendinput";
    return setup;
  }
  if (auto log = ChooseLogInputSimulation(choice)) return std::move(*log);
  throw UnknownInputSimulation(choice);
}

TInputSimulationSetup CreateInputSimulation(const std::string& choice) { return CreateInputSimulation(choice, std::cerr); }

}  // namespace kestrova
