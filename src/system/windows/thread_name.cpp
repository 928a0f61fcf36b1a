#include "system/thread_name.h"

#include <windows.h>

#include "system/windows/wide_text.h"

namespace kestrova {

// SetThreadDescription exists from Windows 10 1607 on; older systems keep the thread unnamed.
void SetCurrentThreadName(const char* name) {
  using TSetThreadDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto* set = kernel ? reinterpret_cast<TSetThreadDescription>(
                           reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")))
                     : nullptr;
  if (set) set(GetCurrentThread(), WideFromUtf8(name).c_str());
}

}  // namespace kestrova
