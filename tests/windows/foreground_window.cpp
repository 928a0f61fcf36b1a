// A program with a window, as a game has, for the foreground watcher's tests. Built under two
// names, so that the tests see two different executables. Brings its window to the front at
// start, then reads commands from standard input:
//   front    brings its first window to the front again
//   another  opens a second window in front
// Each bringing to the front is answered with "front" once the window is there (or "not in front"
// after a few seconds). Ends at the end of its input.
//   foreground_window [--announce]
// --announce raises EVENT_SYSTEM_FOREGROUND itself once its window is in front, as Windows does
// on every change of the foreground window and Wine 8 does not.

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

constexpr UINT kFront = WM_APP + 1;
constexpr UINT kAnother = WM_APP + 2;
HWND First = nullptr;
bool Announce = false;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && window == First) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND Open(const wchar_t* title) {
  HWND window = CreateWindowExW(0, L"KestrovaForegroundWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300,
                                200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ShowWindow(window, SW_SHOW);
  return window;
}

// Asks for the front and waits until the system has put the window there.
void BringToFront(HWND window) {
  SetForegroundWindow(window);
  for (int i = 0; i < 500 && GetForegroundWindow() != window; ++i) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
  const bool inFront = GetForegroundWindow() == window;
  if (inFront && Announce) NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, window, OBJID_WINDOW, CHILDID_SELF);
  std::printf(inFront ? "front\n" : "not in front\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Announce = argc == 2 && std::string(argv[1]) == "--announce";
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"KestrovaForegroundWindow";
  RegisterClassW(&windowClass);
  First = Open(L"Foreground test");
  if (!First) return 1;
  // Whoever is in front may let the next program take the front (Windows asks for that).
  AllowSetForegroundWindow(ASFW_ANY);
  BringToFront(First);

  const DWORD mainThread = GetCurrentThreadId();
  std::thread commands([mainThread] {
    std::string command;
    while (std::getline(std::cin, command)) {
      if (command == "front") PostThreadMessageW(mainThread, kFront, 0, 0);
      if (command == "another") PostThreadMessageW(mainThread, kAnother, 0, 0);
    }
    PostThreadMessageW(mainThread, WM_QUIT, 0, 0);
  });
  commands.detach();

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == kFront) {
      BringToFront(First);
    } else if (message.message == kAnother) {
      BringToFront(Open(L"Another foreground test window"));
    } else {
      DispatchMessageW(&message);
    }
  }
  return 0;
}
