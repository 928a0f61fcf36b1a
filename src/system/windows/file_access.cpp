/*
 * Opens, creates, flushes and renames files through the Windows API, so that paths stay UTF-16 and
 * writes can be forced to the disk. Failures come back as values: a null stream, a result with an
 * error text, or a text that is empty on success.
 */
#include "system/file_access.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "system/windows/wide_text.h"

namespace kestrova {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
  std::wstring wideMode;
  // Mode strings are plain ASCII, so widening each character is enough.
  for (const char* c = mode; *c; ++c) wideMode += static_cast<wchar_t>(*c);
  return _wfopen(path.c_str(), wideMode.c_str());
}

TNewFile CreateNewFile(const std::filesystem::path& path, bool) {
  TNewFile file;
  // CREATE_NEW checks and creates in one step, so two programs cannot both get the name. Others
  // may read the file while it is open, but not write or delete it.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Saved first, since the attribute query below can overwrite the last error.
    const DWORD error = GetLastError();
    // A folder of that name answers "access denied".
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
        (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES)) {
      file.Result = TNewFile::TResult::NameTaken;
    } else {
      file.Error = SystemMessage(error);
    }
    return file;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    // The handle must be closed before the delete, which its sharing mode would refuse. From here
    // on the descriptor owns the handle, so later _close alone releases both.
    CloseHandle(handle);
    DeleteFileW(path.c_str());
    file.Error = "the file could not be opened for writing";
    return file;
  }
  file.Stream = _fdopen(fd, "wb");
  if (!file.Stream) {
    _close(fd);
    DeleteFileW(path.c_str());
    file.Error = "the file could not be opened for writing";
    return file;
  }
  file.Result = TNewFile::TResult::Created;
  file.Path = path;
  return file;
}

std::string FlushToDisk(std::FILE* stream) {
  // The C library's buffer has to reach the system first; FlushFileBuffers knows nothing of it.
  if (std::fflush(stream) != 0) return std::strerror(errno);
  const intptr_t handle = _get_osfhandle(_fileno(stream));
  if (handle == -1) return "the file could not be written";
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(handle))) return SystemMessage(GetLastError());
  return {};
}

std::string RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Write-through: the call returns once the move is on the disk.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return SystemMessage(GetLastError());
  return {};
}

}  // namespace kestrova
