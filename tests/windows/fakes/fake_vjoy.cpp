// A stand-in for vJoyInterface.dll: the 24 feeder functions as __cdecl C exports, recording every
// call and answering as KESTROVA_FAKE_VJOY says:
//   enabled=0|1 (1)   busy=<devices>   buttons=N (8)   disc=N (0)   cont=N (4)   axes=<usages> (48,49)
//   window=0|1 (1): run the library's hidden window on a thread of its own, as the real library does.
// Built once per variant; KESTROVA_OMIT_<function> leaves that export out.

#include <windows.h>

#include "fake_support.h"

#define EXPORT extern "C" __declspec(dllexport)

namespace {

constexpr const char* kScenario = "KESTROVA_FAKE_VJOY";
// Set by DllMain on load; the window class is registered and unregistered under this module
// handle.
HINSTANCE Instance = nullptr;
// Doubles as the "already started" mark: it is not cleared once set, so one load of the DLL starts
// at most one window thread.
HANDLE WindowThread = nullptr;

using TGetThreadDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);

std::string ThreadName() {
  // Looked up at run time because older Windows versions lack this function; a static import would
  // keep the DLL from loading there.
  auto get = reinterpret_cast<TGetThreadDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  if (!get) return "(no thread names)";
  PWSTR name = nullptr;
  if (FAILED(get(GetCurrentThread(), &name)) || !name) return "";
  char text[256] = {};
  WideCharToMultiByte(CP_UTF8, 0, name, -1, text, sizeof text, nullptr, nullptr);
  // The system allocates the name, and the caller must release it with LocalFree.
  LocalFree(name);
  return text;
}

// Runs on the thread that created the window, so the name logged for WM_CLOSE is that of the
// window thread, whichever thread sent the message. Closing goes in steps: DestroyWindow sends
// WM_DESTROY, which posts the quit message that ends the loop in WindowMain.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_CLOSE) {
    fake::Log("WM_CLOSE thread=%s", ThreadName().c_str());
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

DWORD WINAPI WindowMain(LPVOID ready) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = Instance;
  windowClass.lpszClassName = L"win32app_vJoyInterface_DLL";
  RegisterClassW(&windowClass);
  CreateWindowW(L"win32app_vJoyInterface_DLL", L"This should be seen only for debug", WS_OVERLAPPEDWINDOW, 0, 0, 10,
                10, nullptr, nullptr, Instance, nullptr);
  // Signalled only after the window has been created, so the waiting StartWindow does not return
  // too early.
  SetEvent(static_cast<HANDLE>(ready));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  // Windows does not unregister a DLL's window classes when it unloads, so this is done here,
  // after the loop has ended and the window is gone.
  UnregisterClassW(L"win32app_vJoyInterface_DLL", Instance);
  return 0;
}

void StartWindow() {
  if (WindowThread || fake::Number(kScenario, "window", 1) == 0) return;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WindowThread = CreateThread(nullptr, 0, WindowMain, ready, 0, nullptr);
  // Waits up to five seconds, so that the window can already be found when vJoyEnabled returns.
  WaitForSingleObject(ready, 5000);
  CloseHandle(ready);
}

}  // namespace

// Only stores the handle. The window thread is not started here, because a new thread cannot begin
// running until DllMain returns, and the wait in StartWindow would use up its whole timeout.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Instance = instance;
  return TRUE;
}

#ifndef KESTROVA_OMIT_GetvJoyVersion
EXPORT SHORT __cdecl GetvJoyVersion() { return 0x0218; }
#endif
#ifndef KESTROVA_OMIT_vJoyEnabled
EXPORT BOOL __cdecl vJoyEnabled() {
  fake::Log("vJoyEnabled");
  // Comes before the answer is read, so the window appears even with enabled=0.
  StartWindow();
  return fake::Number(kScenario, "enabled", 1) != 0;
}
#endif
#ifndef KESTROVA_OMIT_GetvJoyProductString
EXPORT PVOID __cdecl GetvJoyProductString() { return nullptr; }
#endif
#ifndef KESTROVA_OMIT_GetvJoyManufacturerString
EXPORT PVOID __cdecl GetvJoyManufacturerString() { return nullptr; }
#endif
#ifndef KESTROVA_OMIT_GetvJoySerialNumberString
EXPORT PVOID __cdecl GetvJoySerialNumberString() { return nullptr; }
#endif
#ifndef KESTROVA_OMIT_DriverMatch
// Reports the same number for both sides, matching GetvJoyVersion. Either pointer may be null.
EXPORT BOOL __cdecl DriverMatch(WORD* dll, WORD* driver) {
  if (dll) *dll = 0x0218;
  if (driver) *driver = 0x0218;
  return TRUE;
}
#endif
#ifndef KESTROVA_OMIT_GetVJDButtonNumber
EXPORT int __cdecl GetVJDButtonNumber(UINT device) {
  fake::Log("GetVJDButtonNumber %u", device);
  return fake::Number(kScenario, "buttons", 8);
}
#endif
#ifndef KESTROVA_OMIT_GetVJDDiscPovNumber
EXPORT int __cdecl GetVJDDiscPovNumber(UINT device) {
  fake::Log("GetVJDDiscPovNumber %u", device);
  return fake::Number(kScenario, "disc", 0);
}
#endif
#ifndef KESTROVA_OMIT_GetVJDContPovNumber
EXPORT int __cdecl GetVJDContPovNumber(UINT device) {
  fake::Log("GetVJDContPovNumber %u", device);
  return fake::Number(kScenario, "cont", 4);
}
#endif
#ifndef KESTROVA_OMIT_GetVJDAxisExist
// Uses Setting rather than Listed, whose default is an empty list, because two axes exist by
// default. The added commas make whole numbers match: 48 is found in ",48,49,", but 4 is not.
EXPORT BOOL __cdecl GetVJDAxisExist(UINT device, UINT usage) {
  fake::Log("GetVJDAxisExist %u %u", device, usage);
  const std::string list = "," + fake::Setting(kScenario, "axes", "48,49") + ",";
  return list.find("," + std::to_string(usage) + ",") != std::string::npos;
}
#endif
#ifndef KESTROVA_OMIT_GetVJDAxisMax
// Gives the same maximum for any usage, even one that GetVJDAxisExist denies. The pointer must not
// be null.
EXPORT BOOL __cdecl GetVJDAxisMax(UINT device, UINT usage, LONG* value) {
  fake::Log("GetVJDAxisMax %u %u", device, usage);
  *value = 32767;
  return TRUE;
}
#endif
#ifndef KESTROVA_OMIT_GetVJDAxisMin
EXPORT BOOL __cdecl GetVJDAxisMin(UINT device, UINT usage, LONG* value) {
  fake::Log("GetVJDAxisMin %u %u", device, usage);
  *value = 0;
  return TRUE;
}
#endif
#ifndef KESTROVA_OMIT_AcquireVJD
// Fails only for devices on the busy list: with busy=1,3 device 1 is refused and device 2 is
// granted. Nothing is remembered, so acquiring the same device twice succeeds both times.
EXPORT BOOL __cdecl AcquireVJD(UINT device) {
  fake::Log("AcquireVJD %u", device);
  return !fake::Listed(kScenario, "busy", device);
}
#endif
#ifndef KESTROVA_OMIT_RelinquishVJD
EXPORT VOID __cdecl RelinquishVJD(UINT device) { fake::Log("RelinquishVJD %u", device); }
#endif
#ifndef KESTROVA_OMIT_UpdateVJD
EXPORT BOOL __cdecl UpdateVJD(UINT, PVOID) { return TRUE; }
#endif
#ifndef KESTROVA_OMIT_GetVJDStatus
EXPORT int __cdecl GetVJDStatus(UINT device) {
  fake::Log("GetVJDStatus %u", device);
  // Reads the same list as AcquireVJD, so the two agree. A device acquired through this library
  // still reports 1.
  return fake::Listed(kScenario, "busy", device) ? 2 : 1;  // busy or free
}
#endif
#ifndef KESTROVA_OMIT_ResetVJD
EXPORT BOOL __cdecl ResetVJD(UINT) { return TRUE; }
#endif
#ifndef KESTROVA_OMIT_ResetAll
EXPORT VOID __cdecl ResetAll() { fake::Log("ResetAll"); }
#endif
#ifndef KESTROVA_OMIT_ResetButtons
EXPORT BOOL __cdecl ResetButtons(UINT) { return TRUE; }
#endif
#ifndef KESTROVA_OMIT_ResetPovs
EXPORT BOOL __cdecl ResetPovs(UINT) { return TRUE; }
#endif
#ifndef KESTROVA_OMIT_SetAxis
EXPORT BOOL __cdecl SetAxis(LONG value, UINT device, UINT usage) {
  fake::Log("SetAxis %ld %u %u", static_cast<long>(value), device, usage);
  return TRUE;
}
#endif
#ifndef KESTROVA_OMIT_SetBtn
EXPORT BOOL __cdecl SetBtn(BOOL pressed, UINT device, UCHAR button) {
  // UCHAR is widened to match the %u format.
  fake::Log("SetBtn %d %u %u", pressed, device, unsigned(button));
  return TRUE;
}
#endif
#ifndef KESTROVA_OMIT_SetDiscPov
EXPORT BOOL __cdecl SetDiscPov(int value, UINT device, UCHAR hat) {
  fake::Log("SetDiscPov %d %u %u", value, device, unsigned(hat));
  return TRUE;
}
#endif
#ifndef KESTROVA_OMIT_SetContPov
EXPORT BOOL __cdecl SetContPov(DWORD value, UINT device, UCHAR hat) {
  // Unsigned, so 0xFFFFFFFF is logged as 4294967295, whereas SetDiscPov prints a negative value
  // with its sign.
  fake::Log("SetContPov %lu %u %u", static_cast<unsigned long>(value), device, unsigned(hat));
  return TRUE;
}
#endif
