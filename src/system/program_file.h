#pragma once
// The running program's own file, for entries that start it again (autostart), and its process.

#include <cstdint>
#include <filesystem>

namespace kestrova {

// The absolute path of the running executable; empty when the system does not tell.
std::filesystem::path ProgramFile();

// The running program's process id, as the system's lists of processes show it.
std::uint32_t ProgramProcessId();

}  // namespace kestrova
