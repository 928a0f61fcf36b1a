#pragma once
// ViGEm through its client library ViGEmClient.dll, loaded by name at run time.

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
  uint32_t vigem_target_x360_update(void* client, void* target, const uint8_t (&report)[12]) override;
  uint32_t vigem_target_ds4_update_ex(void* client, void* target, const uint8_t (&report)[63]) override;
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

}  // namespace kestrova
