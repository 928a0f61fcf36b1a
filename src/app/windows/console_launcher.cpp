// kestrova.com, the console face of kestrova.exe. kestrova.exe is a window program, so Explorer
// opens no console for it; a Command Prompt runs this file for "kestrova ..." (.com comes before
// .exe), which starts kestrova.exe beside it with the same arguments, prints what it prints and
// waits for it. Ctrl+C and closing the console reach kestrova.exe as a stop request, so a headless
// run lets go of every key and stops its server as it does in a console of its own.

#include <windows.h>

#include <string>
#include <thread>

#include "system/windows/console_face.h"

namespace {

HANDLE StopEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
  SetEvent(StopEvent);
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
  // Closing the console, log-off and shut-down end this process when the handler returns: the
  // program gets the time to stop first.
  Sleep(5000);
  return TRUE;
}

void Relay(HANDLE from, HANDLE to) {
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(from, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    DWORD written = 0;
    if (!WriteFile(to, buffer, read, &written, nullptr)) break;
  }
}

void Say(const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

// A pipe whose writing end the program inherits.
bool ChildPipe(HANDLE& read, HANDLE& write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&read, &write, &inherit, 0)) return false;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  return true;
}

}  // namespace

int main() {
  std::wstring self(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  if (length == 0 || length >= self.size()) return Say("kestrova: cannot find where kestrova.com is\n"), 1;
  self.resize(length);
  const size_t dot = self.find_last_of(L'.');
  const std::wstring program = (dot == std::wstring::npos ? self : self.substr(0, dot)) + L".exe";
  if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES)
    return Say("kestrova: kestrova.exe is missing beside kestrova.com; unpack the whole zip again\n"), 1;

  // The program finds its stop request by this process's number.
  const std::wstring id = std::to_wstring(GetCurrentProcessId());
  StopEvent = CreateEventW(nullptr, TRUE, FALSE, kestrova::ConsoleFaceStopEvent(id).c_str());
  if (!StopEvent) return Say("kestrova: cannot create the stop event\n"), 1;
  SetEnvironmentVariableW(kestrova::ConsoleFaceVariable, id.c_str());
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);

  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!ChildPipe(outRead, outWrite) || !ChildPipe(errRead, errWrite)) return Say("kestrova: cannot create pipes\n"), 1;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  std::wstring commandLine = GetCommandLineW();
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process))
    return Say("kestrova: kestrova.exe could not be started\n"), 1;
  CloseHandle(process.hThread);
  CloseHandle(outWrite);
  CloseHandle(errWrite);

  // The program writes UTF-8; the console shows it as such while it runs.
  const UINT codePage = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  std::thread out(Relay, outRead, GetStdHandle(STD_OUTPUT_HANDLE));
  std::thread err(Relay, errRead, GetStdHandle(STD_ERROR_HANDLE));
  WaitForSingleObject(process.hProcess, INFINITE);
  out.join();
  err.join();
  if (codePage) SetConsoleOutputCP(codePage);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
