#pragma once
// Names from requests and uploads, turned into paths that stay inside the media folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// The file that a request names: mediaFolder followed by name, where name may reach into
// subfolders with "/". Empty when the folder is empty, or when the name would lead out of the
// folder: an absolute name, a ".." part, a drive or stream name (":"), a backslash, a NUL, or a
// symbolic link on the way that points outside the folder. The file itself need not exist.
std::optional<std::filesystem::path> ResolveMediaPath(const std::string& mediaFolder, std::string_view name);

// True when path (already inside the folder) really lies inside mediaFolder once symbolic links
// are followed.
bool StaysInsideFolder(const std::filesystem::path& mediaFolder, const std::filesystem::path& path);

// The file name under which an uploaded part is saved: the text after the last "/" or "\" of the
// name the browser sent. Empty when nothing usable is left: an empty name, "." or "..", or a name
// with a character that a file name cannot hold (control characters and < > : " | ? *), or one
// that is not valid UTF-8 (it could be saved but never listed or deleted again).
std::string UploadFileName(std::string_view sentName);

}  // namespace kestrova
