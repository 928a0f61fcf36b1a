#pragma once
// Starting the program when the user signs in. Windows: the value "Kestrova" under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run, as the installer writes it. Linux: the XDG
// autostart entry $XDG_CONFIG_HOME/autostart/io.kestrova.Kestrova.desktop (else under
// ~/.config). The entry names only the program: the preferences say how it opens.

#include <filesystem>
#include <string>

namespace kestrova {

// The choice as the user knows it: "Start with Windows", "Start with the desktop".
std::string AutostartCaption();

// Whether the entry is there, enabled, and starts program (the same file, however it is
// written). An entry of another copy, an unreadable or a broken one is not program's.
bool AutostartStarts(const std::filesystem::path& program);

// Writes the entry for program, replacing one of another copy. Throws std::runtime_error with a
// message for the user.
void EnableAutostart(const std::filesystem::path& program);

// Removes the entry; none is no error. Throws std::runtime_error with a message for the user.
void DisableAutostart();

}  // namespace kestrova
