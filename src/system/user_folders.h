#pragma once
// Where the program keeps what belongs to the user rather than to one settings file.

#include <filesystem>

namespace kestrova {

// The user's folder of this program's own files: $XDG_CONFIG_HOME/kestrova (else
// ~/.config/kestrova) on Linux, %APPDATA%\Kestrova on Windows. Not created here; empty when the
// system names no such place.
std::filesystem::path UserConfigFolder();

}  // namespace kestrova
