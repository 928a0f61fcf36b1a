/*
 * Loads ViGEmClient.dll at run time and forwards virtual-pad calls to its C functions. Load opens
 * the library and the constructor fills the Fn table, so a finished object has its required
 * pointers set. The two report updates first turn raw bytes into the structs the library takes by
 * value, and ConnectProblem puts the driver's failure codes into words.
 */
#include "output/windows/win_vigem_api.h"

#include <cstring>

namespace kestrova {

std::shared_ptr<TWinViGEmApi> TWinViGEmApi::Load() {
  TLibrary library = TLibrary::LoadQuietly(L"ViGEmClient.dll");
  if (!library) return nullptr;
  return std::make_shared<TWinViGEmApi>(std::move(library));
}

TWinViGEmApi::TWinViGEmApi(TLibrary library) : Library(std::move(library)) {
  Library.Required(Fn.vigem_alloc, "vigem_alloc");
  Library.Required(Fn.vigem_free, "vigem_free");
  Library.Required(Fn.vigem_connect, "vigem_connect");
  Library.Required(Fn.vigem_disconnect, "vigem_disconnect");
  Library.Required(Fn.vigem_target_x360_alloc, "vigem_target_x360_alloc");
  Library.Required(Fn.vigem_target_ds4_alloc, "vigem_target_ds4_alloc");
  Library.Required(Fn.vigem_target_free, "vigem_target_free");
  Library.Required(Fn.vigem_target_add, "vigem_target_add");
  Library.Required(Fn.vigem_target_remove, "vigem_target_remove");
  Library.Required(Fn.vigem_target_x360_update, "vigem_target_x360_update");
  Library.Required(Fn.vigem_target_ds4_update, "vigem_target_ds4_update");
  Library.Required(Fn.vigem_target_ds4_update_ex, "vigem_target_ds4_update_ex");
  Library.Required(Fn.vigem_target_is_waitable_add_supported, "vigem_target_is_waitable_add_supported");
}

// Returns the end of a sentence without its subject, for the caller to complete; other codes get
// the base class's words.
std::string TWinViGEmApi::ConnectProblem(uint32_t error) const {
  constexpr const char* kWhere = "get it from https://github.com/nefarius/ViGEmBus/releases";
  switch (error) {
    case 0xE0000001:  // VIGEM_ERROR_BUS_NOT_FOUND
      return std::string("needs the ViGEmBus driver, which is not installed; ") + kWhere;
    case 0xE0000008:  // VIGEM_ERROR_BUS_VERSION_MISMATCH
      return std::string("needs a newer ViGEmBus driver than the one installed; ") + kWhere;
    case 0xE0000009:  // VIGEM_ERROR_BUS_ACCESS_FAILED
      return "could not open the ViGEmBus driver (another program may hold it)";
    default:
      return IViGEmApi::ConnectProblem(error);
  }
}

uint32_t TWinViGEmApi::vigem_target_x360_update(void* client, void* target, const uint8_t (&report)[12]) {
  TXusbReport xusb;
  // The length is that of the struct, so TXusbReport has to stay unpadded and no larger than the
  // 12 bytes of report.
  std::memcpy(&xusb, report, sizeof xusb);  // same little-endian layout
  return Fn.vigem_target_x360_update(client, target, xusb);
}

uint32_t TWinViGEmApi::vigem_target_ds4_update_ex(void* client, void* target, const uint8_t (&report)[63]) {
  TDS4ReportEx ds4;
  // The length is that of ReportBuffer, which must therefore not exceed the 63 bytes report holds.
  std::memcpy(ds4.ReportBuffer, report, sizeof ds4.ReportBuffer);
  return Fn.vigem_target_ds4_update_ex(client, target, ds4);
}

}  // namespace kestrova
