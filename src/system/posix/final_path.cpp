/*
 * Resolves a path through its symbolic links, and checks whether a folder holds a name.
 */
#include "system/final_path.h"

namespace kestrova {

namespace fs = std::filesystem;

fs::path FinalPath(const fs::path& path, std::error_code& ec) { return fs::canonical(path, ec); }

std::optional<fs::path> StoredName(const fs::path& folder, const fs::path& name) {
  std::error_code ec;
  // symlink_status does not follow the link, so a dangling one still counts as present.
  if (!fs::exists(fs::symlink_status(folder / name, ec))) return std::nullopt;
  return name;
}

}  // namespace kestrova
