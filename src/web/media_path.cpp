#include "web/media_path.h"

#include <system_error>

#include "text/ascii_case.h"
#include "text/utf8.h"
#include "system/final_path.h"
#include "system/utf8_path.h"

namespace kestrova {

namespace fs = std::filesystem;

namespace {

// The final path of path, or, when nothing has that name yet, the final path of its deepest
// existing folder followed by the rest. Empty when a part exists but cannot be resolved.
fs::path FinalPathOfTarget(const fs::path& path) {
  std::error_code ec;
  fs::path real = FinalPath(path, ec);
  if (!ec) return real;
  if (ec != std::errc::no_such_file_or_directory) return {};
  const fs::path parent = path.parent_path();
  if (parent.empty() || parent == path) return {};
  const fs::path base = FinalPathOfTarget(parent);
  return base.empty() ? base : base / path.filename();
}

// A name that Windows takes for a device wherever it stands: CON, PRN, AUX, NUL, COM0-9, LPT0-9
// (also with the superscript digits 1-3), CONIN$ and CONOUT$, in any case, before the first dot
// and without the spaces before it ("con .jpg").
bool IsWindowsDeviceName(std::string_view name) {
  std::string base = AsciiLower(TrimAscii(name.substr(0, name.find('.')), "", " "));
  if (base == "con" || base == "prn" || base == "aux" || base == "nul" || base == "conin$" || base == "conout$")
    return true;
  if (base.size() < 4 || (base.compare(0, 3, "com") != 0 && base.compare(0, 3, "lpt") != 0)) return false;
  const std::string_view number = std::string_view(base).substr(3);
  if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";  // ¹ ² ³
}

}  // namespace

bool LeadsInside(const fs::path& realFolder, const fs::path& path) {
  if (realFolder.empty()) return false;
  const fs::path real = FinalPathOfTarget(path);
  if (real.empty()) return false;
  // Compare part by part so that /media2 is not taken as being inside /media.
  auto r = realFolder.begin();
  auto p = real.begin();
  for (; r != realFolder.end(); ++r, ++p) {
    if (p == real.end() || *r != *p) return false;
  }
  return true;
}

bool StaysInsideFolder(const fs::path& mediaFolder, const fs::path& path) {
  std::error_code ec;
  const fs::path root = FinalPath(mediaFolder, ec);
  return !ec && LeadsInside(root, path);
}

std::optional<fs::path> ResolveMediaPath(const std::string& mediaFolder, std::string_view name) {
  if (mediaFolder.empty() || name.empty()) return std::nullopt;
  // Names are UTF-8 everywhere: one that is not is never listed, and has no Windows form at all.
  if (!IsValidUtf8(name) || !IsValidUtf8(mediaFolder)) return std::nullopt;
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

std::optional<fs::path> ResolveExistingMediaPath(const std::string& mediaFolder, std::string_view name) {
  auto path = ResolveMediaPath(mediaFolder, name);
  if (!path) return std::nullopt;
  fs::path folder = PathFromUtf8(mediaFolder);
  for (const fs::path& part : PathFromUtf8(name)) {
    if (part.empty() || part == ".") continue;
    const auto stored = StoredName(folder, part);
    if (!stored || *stored != part) return std::nullopt;
    folder /= part;
  }
  return path;
}

std::string UploadFileName(std::string_view sentName) {
  const size_t slash = sentName.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? sentName : sentName.substr(slash + 1);
  // Windows drops them ("a.jpg." is a.jpg there); ".", ".." and "..." leave nothing.
  name = TrimAscii(name, "", ". ");
  if (name.empty()) return {};
  // A name that is no UTF-8 could be saved but never listed, shown or deleted again.
  if (!IsValidUtf8(name)) return {};
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return {};
    if (std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos) return {};
  }
  if (IsWindowsDeviceName(name)) return "_" + std::string(name);
  return std::string(name);
}

}  // namespace kestrova
