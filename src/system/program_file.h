#pragma once
// The running program's own file, for entries that start it again (autostart).

#include <filesystem>

namespace kestrova {

// The absolute path of the running executable; empty when the system does not tell.
std::filesystem::path ProgramFile();

}  // namespace kestrova
