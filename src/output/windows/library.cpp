/*
 * Owns a run-time loaded DLL through a single module handle that moves between objects and is
 * freed by the last holder. Loading never throws; a missing function does so only when the caller
 * marked it as required.
 */
#include "output/windows/library.h"

#include <cstdio>
#include <stdexcept>

namespace kestrova {

TLibrary TLibrary::LoadQuietly(const std::wstring& path, DWORD flags) {
  // The error mode belongs to the whole process, so the previous one is put back right after the
  // load.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, flags);
  SetErrorMode(previous);
  return TLibrary(module);
}

TLibrary::~TLibrary() {
  if (Module) FreeLibrary(Module);
}

TLibrary& TLibrary::operator=(TLibrary&& other) noexcept {
  // Without this test, moving an object onto itself would free its library and lose the handle.
  if (this != &other) {
    if (Module) FreeLibrary(Module);
    Module = other.Module;
    other.Module = nullptr;
  }
  return *this;
}

std::wstring TLibrary::Path() const {
  if (!Module) return {};
  wchar_t buffer[MAX_PATH * 2];
  DWORD length = GetModuleFileNameW(Module, buffer, static_cast<DWORD>(std::size(buffer)));
  return std::wstring(buffer, length);
}

FARPROC TLibrary::Find(const char* name, bool required) const {
  FARPROC proc = GetProcAddress(Module, name);
  if (!proc && required) {
    char message[256];
    std::snprintf(message, sizeof message, "Error %d: Failed to get the address of the %s function.",
                  static_cast<int>(GetLastError()), name);
    throw std::runtime_error(message);
  }
  return proc;
}

std::wstring JoinPath(std::wstring path, std::initializer_list<const wchar_t*> components) {
  for (const wchar_t* component : components) {
    // An empty path gets no leading separator, and one that already ends in a slash gets no
    // second: "C:\A" and "B" give "C:\A\B".
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += component;
  }
  return path;
}

}  // namespace kestrova
