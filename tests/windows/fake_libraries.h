#pragma once
// Test helpers for the stand-in driver libraries: where each variant was built, a temporary
// Program Files folder laid out per test, environment variables set for one test, and the
// call log the stand-ins write.

#include <windows.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kestrova::testing_win {

inline std::wstring ExeFolder() {
  wchar_t path[MAX_PATH * 2];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/"));
}

// fakes\<variant>\<file> next to the test program.
inline std::wstring FakeFolder(const wchar_t* variant) { return ExeFolder() + L"\\fakes\\" + variant; }
inline std::wstring FakeLibrary(const wchar_t* variant, const wchar_t* file) {
  return FakeFolder(variant) + L"\\" + file;
}

inline std::string Narrow(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string result(size > 0 ? size - 1 : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), size, nullptr, nullptr);
  return result;
}

// Sets an environment variable (null: removes it) and restores the old value at the end.
class TScopedEnv {
 public:
  TScopedEnv(const wchar_t* name, const wchar_t* value) : Name(name) {
    wchar_t buffer[4096];
    DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
    if (length > 0 && length < 4096) Old = std::wstring(buffer, length);
    SetEnvironmentVariableW(name, value);
  }
  ~TScopedEnv() { SetEnvironmentVariableW(Name.c_str(), Old ? Old->c_str() : nullptr); }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  std::wstring Name;
  std::optional<std::wstring> Old;
};

// A fresh folder under %TEMP%, removed with everything in it at the end.
class TTempFolder {
 public:
  TTempFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static int counter = 0;
    Path = std::wstring(temp) + L"kestrova-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(++counter);
    CreateDirectoryW(Path.c_str(), nullptr);
  }
  ~TTempFolder() { Remove(Path); }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // Copies a file to folder\relative, making the folders on the way.
  void Place(const std::wstring& source, const std::wstring& relative) const {
    std::wstring target = Path;
    size_t start = 0;
    for (size_t slash; (slash = relative.find(L'\\', start)) != std::wstring::npos; start = slash + 1) {
      target += L"\\" + relative.substr(start, slash - start);
      CreateDirectoryW(target.c_str(), nullptr);
    }
    CopyFileW(source.c_str(), (Path + L"\\" + relative).c_str(), FALSE);
  }

  std::wstring Path;

 private:
  static void Remove(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          Remove(path);
        else
          DeleteFileW(path.c_str());
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
  }
};

// The stand-ins' call log for one test: KESTROVA_FAKE_LOG points at a file in a temporary folder.
class TFakeLog {
 public:
  TFakeLog() : File(Folder.Path + L"\\calls.log"), Env(L"KESTROVA_FAKE_LOG", File.c_str()) {}

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(Narrow(File));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void Clear() const { DeleteFileW(File.c_str()); }

 private:
  TTempFolder Folder;
  std::wstring File;
  TScopedEnv Env;
};

// Points the system's library search at one folder for one test (bare-name loads).
class TScopedDllFolder {
 public:
  explicit TScopedDllFolder(const std::wstring& folder) { SetDllDirectoryW(folder.c_str()); }
  ~TScopedDllFolder() { SetDllDirectoryW(nullptr); }
};

}  // namespace kestrova::testing_win
