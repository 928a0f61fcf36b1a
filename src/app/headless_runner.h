#pragma once
// The program without a window: the same core objects the window owns, a command line instead of
// the settings page, and the main thread serving the parser's update hand-overs.

#include <iosfwd>

#include "app/program_options.h"

namespace kestrova {

// Starts the server of the chosen client type, prints the caption and the address list on out,
// and runs until a stop is requested (Ctrl+C; PrepareStopSignals must have run before any thread
// was created). Returns the exit status: 0 after a clean stop, 1 when the
// output or the server could not be started, 2 when --settings could not be loaded.
int RunHeadless(const TProgramOptions& options, std::ostream& out, std::ostream& err);

// --forget-consoles: empties the user's list of approved consoles. Returns the exit status.
int ForgetConsoles(std::ostream& out, std::ostream& err);

// The window's message tells to change the port and click on Start; here the port is an option.
inline constexpr const char* HeadlessServerStartFailedMessage =
    "Server could not be started! Choose another port with --port, or end the program that uses this one. Your "
    "firewall may also block this application.";

}  // namespace kestrova
