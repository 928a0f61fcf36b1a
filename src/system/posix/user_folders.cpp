#include "system/user_folders.h"

#include <cstdlib>

namespace kestrova {

std::filesystem::path UserConfigFolder() {
  // Relative values are to be ignored, as the XDG base directory rules say.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
    return std::filesystem::path(config) / "kestrova";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return std::filesystem::path(home) / ".config" / "kestrova";
  return {};
}

}  // namespace kestrova
