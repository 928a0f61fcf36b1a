#include "system/stop_signal.h"

#include <windows.h>

#include <string>
#include <vector>

#include "system/windows/console_face.h"

namespace kestrova {

namespace {

// Manual reset: once raised, every later wait returns at once.
HANDLE StopEvent = nullptr;
// Started by kestrova.com (a window program has no console of its own): its stop request, and the
// launcher itself, whose end is a stop too.
HANDLE LauncherStop = nullptr;
HANDLE Launcher = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
  SetEvent(StopEvent);
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
  // Closing the console, log-off and shut-down end the process when this returns: give the main
  // thread the time to release held keys and stop the server first (it exits the process itself).
  Sleep(5000);
  return TRUE;
}

void WatchLauncher() {
  wchar_t text[16] = {};
  const DWORD length = GetEnvironmentVariableW(ConsoleFaceVariable, text, 16);
  if (length == 0 || length >= 16) return;
  const std::wstring id(text, length);
  if (id.find_first_not_of(L"0123456789") != std::wstring::npos) return;
  LauncherStop = OpenEventW(SYNCHRONIZE, FALSE, ConsoleFaceStopEvent(id).c_str());
  if (LauncherStop) Launcher = OpenProcess(SYNCHRONIZE, FALSE, std::stoul(id));
}

}  // namespace

void PrepareStopSignals() {
  if (StopEvent) return;
  StopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  WatchLauncher();
}

void WaitForStopSignal() {
  if (!StopEvent) PrepareStopSignals();
  std::vector<HANDLE> waits{StopEvent};
  for (HANDLE handle : {LauncherStop, Launcher})
    if (handle) waits.push_back(handle);
  WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE);
}

}  // namespace kestrova
