#pragma once
// ViGEm through its client library ViGEmClient.dll, loaded by name at run time. A pad's state is
// packed here into the report the driver takes.

#include <windows.h>

#include <memory>
#include <string>

#include "output/vigem.h"
#include "output/windows/library.h"
#include "output/windows/vigem_client_types.h"

namespace kestrova {

class TWinViGEmApi : public IViGEmApi {
 public:
  // Null when the library is not installed (the pads are then absent). Throws "Error %d: Failed
  // to get the address of the %s function." when it lacks one of its 13 functions.
  static std::shared_ptr<TWinViGEmApi> Load();

  std::wstring LibraryPath() const { return Library.Path(); }

  void* vigem_alloc() override { return Fn.vigem_alloc(); }
  void vigem_free(void* client) override { Fn.vigem_free(client); }
  uint32_t vigem_connect(void* client) override { return Fn.vigem_connect(client); }
  void vigem_disconnect(void* client) override { Fn.vigem_disconnect(client); }
  void* vigem_target_x360_alloc() override { return Fn.vigem_target_x360_alloc(); }
  void* vigem_target_ds4_alloc() override { return Fn.vigem_target_ds4_alloc(); }
  void vigem_target_free(void* target) override { Fn.vigem_target_free(target); }
  uint32_t vigem_target_add(void* client, void* target) override { return Fn.vigem_target_add(client, target); }
  uint32_t vigem_target_remove(void* client, void* target) override { return Fn.vigem_target_remove(client, target); }
  uint32_t UpdateXbox(void* client, void* target, const TXboxState& state) override;
  uint32_t UpdateDualShock(void* client, void* target, const TDS4State& state) override;
  // The ViGEmBus driver missing, too old or refused get words that say what to do.
  std::string ConnectProblem(uint32_t error) const override;

  // The client-library functions, in the library's documented order (C exports).
  struct TFunctions {
    void* (*vigem_alloc)() = nullptr;
    void (*vigem_free)(void* client) = nullptr;
    DWORD (*vigem_connect)(void* client) = nullptr;
    void (*vigem_disconnect)(void* client) = nullptr;
    void* (*vigem_target_x360_alloc)() = nullptr;
    void* (*vigem_target_ds4_alloc)() = nullptr;
    void (*vigem_target_free)(void* target) = nullptr;
    DWORD (*vigem_target_add)(void* client, void* target) = nullptr;
    DWORD (*vigem_target_remove)(void* client, void* target) = nullptr;
    DWORD (*vigem_target_x360_update)(void* client, void* target, TXusbReport report) = nullptr;
    DWORD (*vigem_target_ds4_update)(void* client, void* target, TDS4Report report) = nullptr;
    DWORD (*vigem_target_ds4_update_ex)(void* client, void* target, TDS4ReportEx report) = nullptr;
    BOOL (*vigem_target_is_waitable_add_supported)(void* target) = nullptr;
  };

  explicit TWinViGEmApi(TLibrary library);

 private:
  TLibrary Library;
  TFunctions Fn;
};

// The Xbox 360 report (XUSB_REPORT): the buttons field with one bit per button (D-pad up 0x0001,
// down 0x0002, left 0x0004, right 0x0008, Start 0x0010, Back 0x0020, left and right stick click
// 0x0040 and 0x0080, left and right shoulder 0x0100 and 0x0200, Guide 0x0400, A 0x1000, B 0x2000,
// X 0x4000, Y 0x8000), the triggers, the sticks.
TXusbReport PackXusbReport(const TXboxState& state);
// The extended DualShock 4 report (DS4_REPORT_EX): the sticks in bytes 0 to 3; the 16-bit buttons
// field at 4 with the D-pad value (0 = N clockwise to 7 = NW, 8 = centred) in bits 0 to 3, square
// 0x0010, cross 0x0020, circle 0x0040, triangle 0x0080, L1 0x0100, R1 0x0200, L2 0x0400, R2 0x0800,
// SHARE 0x1000, OPTIONS 0x2000, L3 0x4000, R3 0x8000; byte 6 PS 0x01 and touchpad click 0x02;
// everything else 0.
TDS4ReportEx PackDS4ReportEx(const TDS4State& state);

}  // namespace kestrova
