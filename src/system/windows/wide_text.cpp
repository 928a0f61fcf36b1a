/*
 * Converts between UTF-16 and UTF-8 and turns Windows error codes into text. Both conversions call
 * the system twice, once to measure and once to fill a string of exactly that size; a failed
 * measurement gives an empty string.
 */
#include "system/windows/wide_text.h"

namespace kestrova {

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // With the length passed explicitly, no closing null is counted: "é" is one UTF-16 unit and
  // measures 2 bytes.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), bytes, nullptr, nullptr);
  return result;
}

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring result(static_cast<size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), units);
  return result;
}

std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  // Inserts are ignored because no arguments are passed for placeholders such as %1. The system
  // allocates the buffer, which LocalFree releases.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length && buffer ? Utf8FromWide(std::wstring_view(buffer, length)) : std::string();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
    text.pop_back();
  // A code without a system text still gives something to show, such as "error 123456".
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

}  // namespace kestrova
