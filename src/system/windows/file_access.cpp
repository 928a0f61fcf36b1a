/*
 * Opens, creates, flushes and renames files through the Windows API, while callers work with C
 * streams. A new file is made only under a free name; once written, it is flushed, closed and
 * renamed over its target. OpenFile reports failure as null, the other steps by throwing
 * std::runtime_error.
 */
#include "system/file_access.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "system/windows/wide_text.h"

namespace kestrova {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
  std::wstring wideMode;
  for (const char* c = mode; *c; ++c) wideMode += static_cast<wchar_t>(*c);
  return _wfopen(path.c_str(), wideMode.c_str());
}

TNewFile CreateNewFile(const std::filesystem::path& path, bool) {
  TNewFile file;
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Read first, as the attribute query below can overwrite the last error.
    const DWORD error = GetLastError();
    // A folder of that name answers "access denied".
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A taken name is no exception: CreateTemporaryFile sees a result other than Created and tries
    // another.
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
        (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES))
      return file;
    throw std::runtime_error(SystemMessage(error));
  }
  // From here the descriptor owns the handle, so later failures call _close, not CloseHandle.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    DeleteFileW(path.c_str());
    throw std::runtime_error("the file could not be opened for writing");
  }
  file.Stream = _fdopen(fd, "wb");
  if (!file.Stream) {
    _close(fd);
    DeleteFileW(path.c_str());
    throw std::runtime_error("the file could not be opened for writing");
  }
  file.Result = TNewFile::TResult::Created;
  file.Path = path;
  return file;
}

void FlushToDisk(std::FILE* stream) {
  // The C buffer must reach the system first: FlushFileBuffers knows nothing of bytes still held
  // in the stream.
  if (std::fflush(stream) != 0) throw std::runtime_error(std::strerror(errno));
  const intptr_t handle = _get_osfhandle(_fileno(stream));
  if (handle == -1) throw std::runtime_error("the file could not be written");
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(handle))) throw std::runtime_error(SystemMessage(GetLastError()));
}

void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Write-through: the call returns once the move is on the disk.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throw std::runtime_error(SystemMessage(GetLastError()));
}

}  // namespace kestrova
