#pragma once
// The program's arguments and console in UTF-8, the program's own encoding.

#include <string>
#include <vector>

namespace kestrova {

// The arguments after the program's name. Windows: read from the wide command line, since argv
// holds them in the ANSI code page and loses every character outside it.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Lets the console show the UTF-8 the program prints (Windows); nothing to do elsewhere.
void UseUtf8Console();

// Before the window opens: closes the console window that Windows opened for this program alone
// (started from Explorer); a console the program shares (started from one) stays. Nothing
// elsewhere.
void LeaveOwnConsole();

// Before printing in a run without the window: a window program started straight from a Command
// Prompt (Windows: kestrova.exe rather than kestrova.com) has no output of its own, so it prints
// to the prompt's console and takes its Ctrl+C. Output that goes elsewhere already (a pipe, a
// file) stays where it goes. Nothing elsewhere.
void UseParentConsole();

}  // namespace kestrova
