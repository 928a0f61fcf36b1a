#include "system/final_path.h"

#include <windows.h>

#include <string>
#include <vector>

namespace kestrova {

namespace fs = std::filesystem;

namespace {

std::error_code ErrorOf(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
    return std::make_error_code(std::errc::no_such_file_or_directory);
  return std::error_code(static_cast<int>(error), std::system_category());
}

// "\\?\C:\x" is C:\x and "\\?\UNC\server\share\x" is \\server\share\x; a volume that has no drive
// letter keeps the long form.
std::wstring WithoutLongPrefix(const std::wstring& name) {
  if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + name.substr(8);
  if (name.rfind(L"\\\\?\\", 0) == 0 && name.size() >= 6 && name[5] == L':') return name.substr(4);
  return name;
}

// The final path of an open handle; 0 or the error.
DWORD FinalPathOfHandle(HANDLE handle, std::wstring& name) {
  // A device is no file of any folder: NUL.jpg opens \\.\NUL, CON.jpg the console.
  if (GetFileType(handle) != FILE_TYPE_DISK) return ERROR_BAD_FILE_TYPE;
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), flags);
    if (length == 0) return GetLastError();
    if (length < buffer.size()) {
      name.assign(buffer.data(), length);
      return 0;
    }
    buffer.resize(length);  // the size needed, with the closing null
  }
  return ERROR_INSUFFICIENT_BUFFER;
}

}  // namespace

fs::path FinalPath(const fs::path& path, std::error_code& ec) {
  ec.clear();
  // No access to the content: only the name is asked for, which neither the file's permissions nor
  // another program's sharing mode refuse. Backup semantics: a folder opens too.
  const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    ec = ErrorOf(error);
    // A link whose target is missing: the name is taken, and creating a file through it would
    // create its target, wherever that is.
    if (ec == std::errc::no_such_file_or_directory && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
      ec = ErrorOf(ERROR_CANT_RESOLVE_FILENAME);
    return {};
  }
  std::wstring name;
  const DWORD error = FinalPathOfHandle(handle, name);
  CloseHandle(handle);
  if (error != 0) {
    ec = ErrorOf(error);
    return {};
  }
  return fs::path(WithoutLongPrefix(name));
}

std::optional<fs::path> StoredName(const fs::path& folder, const fs::path& name) {
  const std::wstring& text = name.native();
  // Wildcards would search for any entry that matches; no stored name holds one.
  if (text.empty() || text.find_first_of(L"*?<>\"\\/") != std::wstring::npos) return std::nullopt;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileExW((folder / name).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                       nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(find);
  return fs::path(std::wstring(data.cFileName));
}

}  // namespace kestrova
