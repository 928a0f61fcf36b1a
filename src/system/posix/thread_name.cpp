#include "system/thread_name.h"

#include <pthread.h>

namespace kestrova {

// Linux keeps 15 characters of a thread's name.
void SetCurrentThreadName(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace kestrova
