#pragma once
// An optional driver library loaded at run time: owns the HMODULE and resolves functions by name.

#include <windows.h>

#include <string>

namespace kestrova {

class TLibrary {
 public:
  TLibrary() = default;
  // Loads with the system's critical-error dialogs suppressed (the previous error mode comes back
  // after); an empty object when the library cannot be loaded. flags: LoadLibraryExW's.
  static TLibrary LoadQuietly(const std::wstring& path, DWORD flags = 0);
  ~TLibrary();
  TLibrary(TLibrary&& other) noexcept : Module(other.Module) { other.Module = nullptr; }
  TLibrary& operator=(TLibrary&& other) noexcept;
  TLibrary(const TLibrary&) = delete;
  TLibrary& operator=(const TLibrary&) = delete;

  explicit operator bool() const { return Module != nullptr; }
  HMODULE Handle() const { return Module; }
  // The full path the system loaded the library from.
  std::wstring Path() const;
  // Keeps the library loaded for the rest of the process (code of it may still run).
  void Keep() { Module = nullptr; }

  // Throws std::runtime_error("Error %d: Failed to get the address of the %s function.") with the
  // system's last error code when the function is missing.
  template <class F>
  void Required(F& function, const char* name) const {
    function = Cast<F>(Find(name, true));
  }
  // Leaves function empty when it is missing.
  template <class F>
  void Optional(F& function, const char* name) const {
    function = Cast<F>(Find(name, false));
  }

 private:
  explicit TLibrary(HMODULE module) : Module(module) {}
  FARPROC Find(const char* name, bool required) const;
  template <class F>
  static F Cast(FARPROC proc) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(proc));
  }
  HMODULE Module = nullptr;
};

// path joined to the following components with single backslashes.
std::wstring JoinPath(std::wstring path, std::initializer_list<const wchar_t*> components);

}  // namespace kestrova
