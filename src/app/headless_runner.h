#pragma once
// The program without a window: the same core objects the window owns, a command line instead of
// the settings page, and the main thread serving the parser's update hand-overs.

#include <iosfwd>
#include <string>

#include "app/program_core.h"
#include "app/program_options.h"

namespace kestrova {

class TPreferences;

// Starts the server of the chosen client type, prints the caption and the address list on out,
// and runs until a stop is requested (Ctrl+C; PrepareStopSignals must have run before any thread
// was created). Returns the exit status: 0 after a clean stop, 1 when the
// output or the server could not be started, 2 when --settings could not be loaded.
// The profile the run starts with, and each later one, is told on err; preferences (null: none)
// remember the active profile for the next start.
int RunHeadless(const TProgramOptions& options, TPreferences* preferences, std::ostream& out, std::ostream& err);

// --list-profiles: the profiles' names on out, one a line, the one a start takes marked "* " and
// the others "  ". Returns the exit status: 0, 1 when the profiles cannot be opened, 2 when
// --profile names none.
int ListProfiles(const TProgramOptions& options, const TPreferences* preferences, std::ostream& out, std::ostream& err);

// --forget-consoles: empties the user's list of approved consoles. Returns the exit status.
int ForgetConsoles(std::ostream& out, std::ostream& err);

// The window's message tells to change the port and click on Start; here the port is an option.
inline constexpr const char* HeadlessServerStartFailedMessage =
    "Server could not be started! Choose another port with --port, or end the program that uses this one. Your "
    "firewall may also block this application.";

}  // namespace kestrova
