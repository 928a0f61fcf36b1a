#pragma once
// UTF-16 texts of the Windows API to and from the program's UTF-8.

#include <windows.h>

#include <string>
#include <string_view>

namespace kestrova {

std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view text);
// The system's text for an error code, in UTF-8, without the trailing period and line break.
std::string SystemMessage(DWORD code);

}  // namespace kestrova
