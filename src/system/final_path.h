#pragma once
// Where a name really leads. On Windows the name a program passes is not always the name of the
// file it reaches: links and junctions lead elsewhere, and a short (8.3) name, another case, or
// trailing dots and spaces reach a file of another name. std::filesystem of MinGW sees none of it.

#include <filesystem>
#include <optional>
#include <system_error>

namespace kestrova {

// The absolute path of the file or folder that path opens, every symbolic link (and on Windows
// every junction) on the way followed, spelled as the file system stores it. Empty with ec set
// when it cannot be resolved; ec is std::errc::no_such_file_or_directory only when nothing has
// that name (a link whose target is missing is not "nothing" on Windows). POSIX:
// std::filesystem::canonical. Windows: GetFinalPathNameByHandleW on a handle opened for no access
// to the content; a device (CON, NUL) is no file and is refused.
std::filesystem::path FinalPath(const std::filesystem::path& path, std::error_code& ec);

// The name under which folder stores the entry that name (one part, no separator) reaches, the
// entry itself: a link is not followed. On Windows that is the entry's own long name, in its case,
// whatever form name had; on POSIX every name is its own, so it is name. Empty when nothing has
// that name.
std::optional<std::filesystem::path> StoredName(const std::filesystem::path& folder,
                                                const std::filesystem::path& name);

}  // namespace kestrova
