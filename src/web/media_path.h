#pragma once
// Names from requests and uploads, turned into paths that stay inside the media folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// The file that a request names: mediaFolder followed by name, where name may reach into
// subfolders with "/". Empty when the folder is empty, or when the name would lead out of the
// folder: an absolute name, a ".." part, a drive or stream name (":"), a backslash, a NUL, a
// name or folder that is not valid UTF-8, or a symbolic link or junction on the way that points
// outside the folder (see LeadsInside). The file itself need not exist.
std::optional<std::filesystem::path> ResolveMediaPath(const std::string& mediaFolder, std::string_view name);

// ResolveMediaPath for a file or folder that exists under exactly that name: every part of name
// is the name under which its folder stores it (StoredName). On Windows a short 8.3 name
// (LONGFI~1.JPG), another case, or trailing dots and spaces ("a.jpg.") reach a file of another
// name; such a name finds nothing, as on Linux.
std::optional<std::filesystem::path> ResolveExistingMediaPath(const std::string& mediaFolder, std::string_view name);

// True when path really lies inside the folder whose final path (FinalPath, links followed) is
// realFolder, once every link and junction on the way is followed. A path with nothing at its end
// yet (an upload's target) is judged by its deepest existing folder; one that exists but cannot
// be resolved is not inside.
bool LeadsInside(const std::filesystem::path& realFolder, const std::filesystem::path& path);

// LeadsInside for a folder that is not resolved yet.
bool StaysInsideFolder(const std::filesystem::path& mediaFolder, const std::filesystem::path& path);

// The file name under which an uploaded part is saved: the text after the last "/" or "\" of the
// name the browser sent, without trailing dots and spaces (which Windows drops, so that "a.jpg."
// would reach a.jpg there). Empty when nothing usable is left: an empty name, "." or "..", or a
// name with a character that a file name cannot hold (control characters and < > : " | ? *), or
// one that is not valid UTF-8 (it could be saved but never listed or deleted again). A Windows
// device name (CON, NUL.jpg, "lpt1 .txt", in any case) is saved as "_" + name, on every system:
// on Windows it would reach the device and save nothing, and a folder on Linux may go to Windows.
std::string UploadFileName(std::string_view sentName);

}  // namespace kestrova
