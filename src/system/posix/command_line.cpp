/*
 * Copies the arguments after the program name into strings; the console calls do nothing here.
 */
#include "system/command_line.h"

namespace kestrova {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // With argc 0, argv + 1 would lie past the end, argv + argc.
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void UseUtf8Console() {}

void LeaveOwnConsole() {}

void UseParentConsole() {}

}  // namespace kestrova
