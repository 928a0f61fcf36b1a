#include "system/user_folders.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>

namespace kestrova {

std::filesystem::path UserConfigFolder() {
  // %APPDATA% first: it is what the user (and a test) can point elsewhere.
  if (const wchar_t* appData = _wgetenv(L"APPDATA"); appData && appData[0])
    return std::filesystem::path(appData) / L"Kestrova";
  wchar_t* folder = nullptr;
  std::filesystem::path result;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder)) && folder)
    result = std::filesystem::path(folder) / L"Kestrova";
  CoTaskMemFree(folder);
  return result;
}

}  // namespace kestrova
