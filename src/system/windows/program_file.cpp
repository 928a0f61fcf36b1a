#include "system/program_file.h"

#include <windows.h>

#include <string>

namespace kestrova {

std::filesystem::path ProgramFile() {
  // Long paths (up to 32767 characters) need more than MAX_PATH; the buffer grows until it fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return std::filesystem::path(buffer.substr(0, length));
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::uint32_t ProgramProcessId() { return static_cast<std::uint32_t>(GetCurrentProcessId()); }

}  // namespace kestrova
