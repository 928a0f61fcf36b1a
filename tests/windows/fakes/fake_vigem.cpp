// A stand-in for ViGEmClient.dll: the 13 client functions as C exports, recording every call and
// answering as KESTROVA_FAKE_VIGEM says:
//   alloc=0|1 (1)   connect=<error code> (0x20000000)   add=<error code> (0x20000000)
// Handles are logged as C1, C2 ... for clients and X1, D1 ... for Xbox and DS4 targets.
// KESTROVA_OMIT_<function> leaves that export out.

#include <windows.h>

#include <cstdint>
#include <string>

#include "fake_support.h"
#include "output/windows/vigem_client_types.h"

// C linkage keeps the exported names undecorated, so GetProcAddress finds them by their plain
// names.
#define EXPORT extern "C" __declspec(dllexport)

namespace {

constexpr const char* kScenario = "KESTROVA_FAKE_VIGEM";
// Success code: the default answer of connect and add, and the fixed answer of the remove and
// update calls.
constexpr DWORD kNoError = 0x20000000;

// What an opaque client or target handle points to. The caller owns it from the alloc call until
// the matching free call deletes it.
struct THandle {
  std::string Name;
};
// Counted up and not reset while the DLL stays loaded, so a name is not reused after a free. Both
// pad types share Targets: an Xbox target followed by a DS4 target gives X1, then D2.
int Clients = 0, Targets = 0;

// The returned pointer reaches into the handle's own string, so it is valid only until that handle
// is deleted.
const char* Name(void* handle) { return handle ? static_cast<THandle*>(handle)->Name.c_str() : "null"; }

// Two lowercase digits per byte, high half first: 0x3F becomes "3f". Its one caller disappears
// when the ds4_update_ex export is omitted, hence maybe_unused.
[[maybe_unused]] std::string Hex(const uint8_t* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

}  // namespace

#ifndef KESTROVA_OMIT_vigem_alloc
EXPORT void* vigem_alloc() {
  if (fake::Number(kScenario, "alloc", 1) == 0) {
    fake::Log("vigem_alloc -> null");
    return nullptr;
  }
  auto* client = new THandle{"C" + std::to_string(++Clients)};
  fake::Log("vigem_alloc -> %s", Name(client));
  return client;
}
#endif
#ifndef KESTROVA_OMIT_vigem_free
EXPORT void vigem_free(void* client) {
  // Logged before the delete, because Name reads the handle.
  fake::Log("vigem_free %s", Name(client));
  delete static_cast<THandle*>(client);
}
#endif
#ifndef KESTROVA_OMIT_vigem_connect
EXPORT DWORD vigem_connect(void* client) {
  fake::Log("vigem_connect %s", Name(client));
  // The scenario is read again on each call, so a test can change the answer between calls. A code
  // such as 0xE0000001 turns negative as a 32-bit long, and the cast to DWORD brings the same bits
  // back.
  return static_cast<DWORD>(fake::Number(kScenario, "connect", kNoError));
}
#endif
#ifndef KESTROVA_OMIT_vigem_disconnect
EXPORT void vigem_disconnect(void* client) { fake::Log("vigem_disconnect %s", Name(client)); }
#endif
#ifndef KESTROVA_OMIT_vigem_target_x360_alloc
EXPORT void* vigem_target_x360_alloc() {
  auto* target = new THandle{"X" + std::to_string(++Targets)};
  fake::Log("vigem_target_x360_alloc -> %s", Name(target));
  return target;
}
#endif
#ifndef KESTROVA_OMIT_vigem_target_ds4_alloc
EXPORT void* vigem_target_ds4_alloc() {
  auto* target = new THandle{"D" + std::to_string(++Targets)};
  fake::Log("vigem_target_ds4_alloc -> %s", Name(target));
  return target;
}
#endif
#ifndef KESTROVA_OMIT_vigem_target_free
EXPORT void vigem_target_free(void* target) {
  fake::Log("vigem_target_free %s", Name(target));
  delete static_cast<THandle*>(target);
}
#endif
#ifndef KESTROVA_OMIT_vigem_target_add
EXPORT DWORD vigem_target_add(void* client, void* target) {
  fake::Log("vigem_target_add %s %s", Name(client), Name(target));
  return static_cast<DWORD>(fake::Number(kScenario, "add", kNoError));
}
#endif
#ifndef KESTROVA_OMIT_vigem_target_remove
EXPORT DWORD vigem_target_remove(void* client, void* target) {
  fake::Log("vigem_target_remove %s %s", Name(client), Name(target));
  return kNoError;
}
#endif
#ifndef KESTROVA_OMIT_vigem_target_x360_update
// The report arrives by value, so its type must have the same layout as the one the caller passes;
// both come from the program's own header.
EXPORT DWORD vigem_target_x360_update(void* client, void* target, kestrova::TXusbReport report) {
  fake::Log("vigem_target_x360_update %s %s buttons=%u lt=%u rt=%u lx=%d ly=%d rx=%d ry=%d", Name(client),
            Name(target), report.wButtons, report.bLeftTrigger, report.bRightTrigger, report.sThumbLX,
            report.sThumbLY, report.sThumbRX, report.sThumbRY);
  return kNoError;
}
#endif
#ifndef KESTROVA_OMIT_vigem_target_ds4_update
EXPORT DWORD vigem_target_ds4_update(void* client, void* target, kestrova::TDS4Report) {
  // Only the handles are logged; the report's contents are not recorded.
  fake::Log("vigem_target_ds4_update %s %s", Name(client), Name(target));
  return kNoError;
}
#endif
#ifndef KESTROVA_OMIT_vigem_target_ds4_update_ex
EXPORT DWORD vigem_target_ds4_update_ex(void* client, void* target, kestrova::TDS4ReportEx report) {
  // 63 bytes become 126 digits, which fit the 512-character line buffer in fake::Log.
  fake::Log("vigem_target_ds4_update_ex %s %s %s", Name(client), Name(target), Hex(report.ReportBuffer, 63).c_str());
  return kNoError;
}
#endif
#ifndef KESTROVA_OMIT_vigem_target_is_waitable_add_supported
// Answers without leaving a line in the log.
EXPORT BOOL vigem_target_is_waitable_add_supported(void*) { return TRUE; }
#endif
