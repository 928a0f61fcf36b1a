#pragma once
// What kestrova.com and kestrova.exe agree on: kestrova.com names its process number in this
// variable, and kestrova.exe stops when the event of that number is set (Ctrl+C, a closing
// console) or when kestrova.com ends. Header only: kestrova.com links nothing of the program.

#include <string>

namespace kestrova {

inline constexpr const wchar_t* ConsoleFaceVariable = L"KESTROVA_CONSOLE";

inline std::wstring ConsoleFaceStopEvent(const std::wstring& processId) { return L"Local\\Kestrova.Stop." + processId; }

}  // namespace kestrova
