#include "system/thread_priority.h"

#include <windows.h>

#include <iostream>
#include <mutex>
#include <string>

namespace kestrova {

bool RaiseInputThreadPriority() {
  // Any program may raise its own threads this far; the real-time class needs more.
  if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST)) return true;
  const std::string why = "SetThreadPriority failed with error " + std::to_string(GetLastError());
  static std::once_flag told;
  std::call_once(told, [&] { std::cerr << "kestrova: input threads run at normal priority (" << why << ")" << std::endl; });
  return false;
}

}  // namespace kestrova
