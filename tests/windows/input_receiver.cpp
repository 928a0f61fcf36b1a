// A focused window that writes every keyboard and mouse message it gets, one line each, to a file:
// what a game sees of the input that kestrova.exe injects. Ends after the given seconds.
//   kestrova_input_receiver OUTPUT-FILE SECONDS
// Prints "ready" on standard output once its window has the focus.

#include <windows.h>
#include <windowsx.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::FILE* Out = nullptr;

void Line(const char* format, long a = 0, long b = 0) {
  std::fprintf(Out, format, a, b);
  std::fputc('\n', Out);
  std::fflush(Out);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      Line("keydown scan=%ld extended=%ld", (lParam >> 16) & 0xFF, (lParam >> 24) & 1);
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      Line("keyup scan=%ld extended=%ld", (lParam >> 16) & 0xFF, (lParam >> 24) & 1);
      return 0;
    case WM_LBUTTONDOWN: Line("lbuttondown"); return 0;
    case WM_LBUTTONUP: Line("lbuttonup"); return 0;
    case WM_RBUTTONDOWN: Line("rbuttondown"); return 0;
    case WM_RBUTTONUP: Line("rbuttonup"); return 0;
    case WM_MBUTTONDOWN: Line("mbuttondown"); return 0;
    case WM_MBUTTONUP: Line("mbuttonup"); return 0;
    case WM_MOUSEWHEEL: Line("wheel %ld", GET_WHEEL_DELTA_WPARAM(wParam)); return 0;
    case WM_MOUSEMOVE: Line("move %ld %ld", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_TIMER: DestroyWindow(window); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kestrova_input_receiver OUTPUT-FILE SECONDS\n");
    return 2;
  }
  Out = std::fopen(argv[1], "w");
  if (!Out) return 1;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = L"KestrovaInputReceiver";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Input receiver", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                0, 0, 600, 400, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(window);
  // The pointer in the middle of the window, so that motion in any direction stays inside it.
  RECT client;
  GetClientRect(window, &client);
  POINT middle{client.right / 2, client.bottom / 2};
  ClientToScreen(window, &middle);
  SetCursorPos(middle.x, middle.y);
  SetTimer(window, 1, static_cast<UINT>(std::atoi(argv[2])) * 1000, nullptr);

  MSG message;
  bool announced = false;
  for (;;) {
    if (!announced && GetForegroundWindow() == window) {
      std::printf("ready\n");
      std::fflush(stdout);
      announced = true;
    }
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  std::fclose(Out);
  return 0;
}
