/*
 * Asks the system through /proc/self/exe and getpid; a link that cannot be read gives an empty
 * path, no exception.
 */
#include "system/program_file.h"

#include <unistd.h>

namespace kestrova {

std::filesystem::path ProgramFile() {
  std::error_code ec;
  std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : file;
}

std::uint32_t ProgramProcessId() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace kestrova
