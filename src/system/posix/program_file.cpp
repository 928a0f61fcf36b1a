/*
 * Reads the /proc/self/exe link to find the running executable; a failed read gives an empty path.
 */
#include "system/program_file.h"

namespace kestrova {

std::filesystem::path ProgramFile() {
  std::error_code ec;
  std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : file;
}

}  // namespace kestrova
