/*
 * Starts the program at log-on through a value under the current user's Run key in the registry.
 * Enabling writes the quoted program path there and disabling deletes the value. The check reads
 * the value back, takes the program out of its command line and compares that file with the given
 * one, so a value that starts another file counts as off. Nothing is cached: each call goes to the
 * registry again.
 */
#include "system/autostart.h"

#include <windows.h>

#include <cwchar>
#include <optional>
#include <stdexcept>

#include "system/windows/wide_text.h"

namespace kestrova {

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* RunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* ValueName = L"Kestrova";
constexpr const char* ValueText =
    "the value \"Kestrova\" under HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::optional<std::wstring> RunValue() {
  // Sized by the system first; a value that grows in between is asked for again. REG_EXPAND_SZ
  // values come expanded, as REG_SZ.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD size = 0;
    const DWORD types = RRF_RT_REG_SZ;
    if (RegGetValueW(HKEY_CURRENT_USER, RunKey, ValueName, types, nullptr, nullptr, &size) != ERROR_SUCCESS)
      return std::nullopt;
    // size is in bytes and includes the terminator: 20 bytes give 10 characters, plus one spare.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, RunKey, ValueName, types, nullptr, text.data(), &size);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return std::nullopt;
    // Cuts the text at its first null, so that the terminator and the spare characters do not
    // become part of the path.
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
  }
  return std::nullopt;
}

// The program a command line starts: the quoted first part, or, unquoted, the whole line when
// it names a file (a path with spaces) and else up to the first space.
fs::path CommandProgram(const std::wstring& command) {
  const size_t start = command.find_first_not_of(L" \t");
  if (start == std::wstring::npos) return {};
  if (command[start] == L'"') {
    // The search starts after the opening quote; without a closing one there is no program, and
    // the caller gets an empty path.
    const size_t end = command.find(L'"', start + 1);
    return end == std::wstring::npos ? fs::path() : fs::path(command.substr(start + 1, end - start - 1));
  }
  std::wstring whole = command.substr(start);
  while (!whole.empty() && (whole.back() == L' ' || whole.back() == L'\t')) whole.pop_back();
  // C:\My Tools\k.exe is returned whole if it exists; with " -x" behind it the lookup normally
  // fails, and the line below gives C:\My.
  if (GetFileAttributesW(whole.c_str()) != INVALID_FILE_ATTRIBUTES) return whole;
  // Without a space the count is npos - start, which substr shortens to the rest of the line.
  return command.substr(start, command.find_first_of(L" \t", start) - start);
}

}  // namespace

std::string AutostartCaption() { return "Start with Windows"; }

bool AutostartStarts(const fs::path& program) {
  if (program.empty()) return false;
  const std::optional<std::wstring> command = RunValue();
  if (!command) return false;
  const fs::path started = CommandProgram(*command);
  std::error_code ec;
  // equivalent compares the files themselves, not the spelling, so a path in other letter case
  // still matches. If a file is missing, the answer is false.
  return !started.empty() && fs::equivalent(started, program, ec) && !ec;
}

void EnableAutostart(const fs::path& program) {
  if (program.empty())
    throw std::runtime_error("Kestrova cannot start with Windows: the system does not tell where the program is.");
  // Quoted, as the folder may hold spaces ("Program Files").
  const std::wstring command = L"\"" + program.wstring() + L"\"";
  HKEY key = nullptr;
  // Opens the key, or creates it if the user has none yet.
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, RunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    // The registry wants the size in bytes with the terminator, hence the + 1. A value already
    // there is overwritten.
    status = RegSetValueExW(key, ValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS)
    throw std::runtime_error(std::string("Kestrova cannot start with Windows: ") + ValueText +
                             " could not be written: " + SystemMessage(static_cast<DWORD>(status)) + ".");
}

void DisableAutostart() {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, RunKey, 0, KEY_SET_VALUE, &key);
  // Without the key there is no value to remove, so this is success.
  if (status == ERROR_FILE_NOT_FOUND) return;
  if (status == ERROR_SUCCESS) {
    status = RegDeleteValueW(key, ValueName);
    RegCloseKey(key);
  }
  // A value that is already gone is no error either, so disabling twice is harmless.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    throw std::runtime_error(std::string("Kestrova still starts with Windows: ") + ValueText +
                             " could not be removed: " + SystemMessage(static_cast<DWORD>(status)) + ".");
}

}  // namespace kestrova
