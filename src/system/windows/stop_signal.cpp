#include "system/stop_signal.h"

#include <windows.h>

namespace kestrova {

namespace {

// Manual reset: once raised, every later wait returns at once.
HANDLE StopEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
  SetEvent(StopEvent);
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
  // Closing the console, log-off and shut-down end the process when this returns: give the main
  // thread the time to release held keys and stop the server first (it exits the process itself).
  Sleep(5000);
  return TRUE;
}

}  // namespace

void PrepareStopSignals() {
  if (StopEvent) return;
  StopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void WaitForStopSignal() {
  if (!StopEvent) PrepareStopSignals();
  WaitForSingleObject(StopEvent, INFINITE);
}

}  // namespace kestrova
