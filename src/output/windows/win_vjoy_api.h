#pragma once
// vJoy through its feeder library vJoyInterface.dll, found in vJoy's install folder (from its
// uninstall entry, else under Program Files) or beside the program, and loaded at run time. Each
// update's frame becomes vJoy's setting calls here.

#include <windows.h>

#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "output/vjoy.h"
#include "output/windows/library.h"

namespace kestrova {

class TWinVJoyApi : public IVJoyApi {
 public:
  // %ProgramW6432%, else the system's program-files folder, else "C:\Program Files" when it
  // exists; empty when none is usable.
  static std::wstring ProgramFilesFolder();
  // The folders vJoy's installer registered (InstallLocation of its uninstall entry, 64-bit then
  // 32-bit registry view), without repeats.
  static std::vector<std::wstring> RegisteredFolders();
  // The full paths tried, in order: <registered folder>\x64\ and <registered folder>\ for each,
  // <Program Files>\vJoy\x64\, <Program Files>\vJoy\, then the program's own folder. Never a bare
  // name: the system's search order would take one from the current folder.
  static std::vector<std::wstring> Candidates();
  // Null when no candidate loads (vJoy is then absent). Throws "Error %d: Failed to get the address
  // of the %s function." when the library lacks a required function (all but DriverMatch).
  static std::unique_ptr<TWinVJoyApi> Load();

  // Closes the library's hidden window and unloads the library once its thread has ended.
  ~TWinVJoyApi() override;

  std::wstring LibraryPath() const { return Library.Path(); }
  HWND HiddenWindow() const { return Window; }

  bool vJoyEnabled() override;
  int GetVJDStatus(uint32_t device) override;
  bool AcquireVJD(uint32_t device) override;
  void RelinquishVJD(uint32_t device) override;
  bool ResetAll() override;
  int GetVJDButtonNumber(uint32_t device) override;
  int GetVJDDiscPovNumber(uint32_t device) override;
  int GetVJDContPovNumber(uint32_t device) override;
  bool GetVJDAxisExist(uint32_t device, uint32_t usage) override;
  bool GetVJDAxisMin(uint32_t device, uint32_t usage, int32_t* value) override;
  bool GetVJDAxisMax(uint32_t device, uint32_t usage, int32_t* value) override;
  // SetBtn(TRUE) for every held button and SetBtn(FALSE) once for each let go since the last
  // update, SetAxis for each axis the frame sets, SetDiscPov or SetContPov for each hat it sets.
  void Update(uint32_t device, const TJoystickFrame& frame) override;
  // Finds the library's hidden window and names its thread "vJoy DLL" for debuggers.
  void DeviceAcquired(uint32_t device) override;

  // The feeder-library functions, in the library's documented order; all __cdecl.
  struct TFunctions {
    SHORT(__cdecl* GetvJoyVersion)() = nullptr;
    BOOL(__cdecl* vJoyEnabled)() = nullptr;
    PVOID(__cdecl* GetvJoyProductString)() = nullptr;
    PVOID(__cdecl* GetvJoyManufacturerString)() = nullptr;
    PVOID(__cdecl* GetvJoySerialNumberString)() = nullptr;
    BOOL(__cdecl* DriverMatch)(WORD* dllVersion, WORD* driverVersion) = nullptr;  // optional
    int(__cdecl* GetVJDButtonNumber)(UINT device) = nullptr;
    int(__cdecl* GetVJDDiscPovNumber)(UINT device) = nullptr;
    int(__cdecl* GetVJDContPovNumber)(UINT device) = nullptr;
    BOOL(__cdecl* GetVJDAxisExist)(UINT device, UINT usage) = nullptr;
    BOOL(__cdecl* GetVJDAxisMax)(UINT device, UINT usage, LONG* value) = nullptr;
    BOOL(__cdecl* GetVJDAxisMin)(UINT device, UINT usage, LONG* value) = nullptr;
    BOOL(__cdecl* AcquireVJD)(UINT device) = nullptr;
    VOID(__cdecl* RelinquishVJD)(UINT device) = nullptr;
    BOOL(__cdecl* UpdateVJD)(UINT device, PVOID data) = nullptr;
    int(__cdecl* GetVJDStatus)(UINT device) = nullptr;
    BOOL(__cdecl* ResetVJD)(UINT device) = nullptr;
    VOID(__cdecl* ResetAll)() = nullptr;
    BOOL(__cdecl* ResetButtons)(UINT device) = nullptr;
    BOOL(__cdecl* ResetPovs)(UINT device) = nullptr;
    BOOL(__cdecl* SetAxis)(LONG value, UINT device, UINT usage) = nullptr;
    BOOL(__cdecl* SetBtn)(BOOL pressed, UINT device, UCHAR button) = nullptr;
    BOOL(__cdecl* SetDiscPov)(int value, UINT device, UCHAR hat) = nullptr;
    BOOL(__cdecl* SetContPov)(DWORD value, UINT device, UCHAR hat) = nullptr;
  };

 private:
  explicit TWinVJoyApi(TLibrary library);

  TLibrary Library;
  TFunctions Fn;
  HWND Window = nullptr;
  HANDLE WindowThread = nullptr;
  std::bitset<TJoystickFrame::ButtonCount> Held;  // the buttons of the last update
};

// SetDiscPov's value: N 0, E 1, S 2, W 3; -1 centred (and for a diagonal, which a discrete hat
// never has).
int32_t DiscretePovValue(THatDirection direction);
// SetContPov's value: hundredths of a degree clockwise from north; 0xFFFFFFFF centred.
uint32_t ContinuousPovValue(THatDirection direction);

}  // namespace kestrova
