#pragma once
// Names the calling thread for debuggers and the system's thread lists.

namespace kestrova {

void SetCurrentThreadName(const char* name);

}  // namespace kestrova
