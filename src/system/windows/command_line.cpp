/*
 * Fetches the command line as UTF-8 and sorts out which console, if any, the process writes to.
 * Arguments are parsed again from the UTF-16 command line, because argv arrives in the ANSI code
 * page and loses characters outside it.
 */
#include "system/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "system/windows/wide_text.h"

namespace kestrova {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

void UseUtf8Console() { SetConsoleOutputCP(CP_UTF8); }

void UseParentConsole() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  // Output that is already redirected to a file or pipe stays as it is.
  if ((output && output != INVALID_HANDLE_VALUE) || GetConsoleWindow()) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  FILE* stream = nullptr;
  freopen_s(&stream, "CONOUT$", "w", stdout);
  freopen_s(&stream, "CONOUT$", "w", stderr);
  SetConsoleOutputCP(CP_UTF8);
}

void LeaveOwnConsole() {
  DWORD processes[2];
  // The count includes this process, so 1 means nobody else, such as a shell, shares the console.
  if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
}

}  // namespace kestrova
