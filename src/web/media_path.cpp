#include "web/media_path.h"

#include <system_error>

#include "intake/utf8.h"
#include "system/utf8_path.h"

namespace kestrova {

namespace fs = std::filesystem;

bool StaysInsideFolder(const fs::path& mediaFolder, const fs::path& path) {
  std::error_code ec;
  const fs::path root = fs::canonical(mediaFolder, ec);
  if (ec) return false;
  const fs::path real = fs::weakly_canonical(path, ec);
  if (ec) return false;
  // Compare part by part so that /media2 is not taken as being inside /media.
  auto r = root.begin();
  auto p = real.begin();
  for (; r != root.end(); ++r, ++p) {
    if (p == real.end() || *r != *p) return false;
  }
  return true;
}

std::optional<fs::path> ResolveMediaPath(const std::string& mediaFolder, std::string_view name) {
  if (mediaFolder.empty() || name.empty()) return std::nullopt;
  if (name.front() == '/') return std::nullopt;
  if (name.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return std::nullopt;
  // Every part between slashes must be a plain name.
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") return std::nullopt;
    start = end + 1;
  }
  const fs::path folder = PathFromUtf8(mediaFolder);
  fs::path path = folder / PathFromUtf8(name);
  if (!StaysInsideFolder(folder, path)) return std::nullopt;
  return path;
}

std::string UploadFileName(std::string_view sentName) {
  const size_t slash = sentName.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? sentName : sentName.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return {};
  // A name that is no UTF-8 could be saved but never listed, shown or deleted again.
  if (!IsValidUtf8(name)) return {};
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return {};
    if (std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos) return {};
  }
  return std::string(name);
}

}  // namespace kestrova
