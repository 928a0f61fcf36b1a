#include "system/main_thread.h"

namespace kestrova {

TMainThreadDispatcher::TMainThreadDispatcher(std::function<void()> wake)
    : Wake(std::move(wake)), MainThreadId(std::this_thread::get_id()) {}

bool TMainThreadDispatcher::RunOnMainThread(void (*fn)(void*), void* context) {
  if (IsMainThread()) {
    fn(context);
    return true;
  }
  std::lock_guard<std::mutex> caller(CallerLock);
  std::unique_lock<std::mutex> guard(Lock);
  if (Stopped) return false;
  PendingFn = fn;
  PendingContext = context;
  const uint64_t target = Finished + 1;
  guard.unlock();
  Posted.notify_one();
  if (Wake) Wake();
  guard.lock();
  // After a shutdown a call that the main thread has not taken yet is withdrawn; one it has
  // taken is waited for, since it runs on this thread's context.
  Done.wait(guard, [&] { return Finished >= target || (Stopped && PendingFn != nullptr); });
  if (Finished >= target) return true;
  PendingFn = nullptr;
  PendingContext = nullptr;
  return false;
}

bool TMainThreadDispatcher::ServePending(std::chrono::microseconds timeout) {
  std::unique_lock<std::mutex> guard(Lock);
  const uint64_t seenInterrupts = Interrupts;
  if (!PendingFn && timeout.count() > 0)
    Posted.wait_for(guard, timeout, [&] { return PendingFn != nullptr || Interrupts != seenInterrupts; });
  if (!PendingFn) return false;
  auto fn = PendingFn;
  void* context = PendingContext;
  PendingFn = nullptr;
  PendingContext = nullptr;
  guard.unlock();
  try {
    fn(context);
  } catch (...) {
    // The caller's function reports its own errors; never leave the caller waiting.
  }
  guard.lock();
  ++Finished;
  guard.unlock();
  Done.notify_all();
  return true;
}

void TMainThreadDispatcher::Interrupt() {
  {
    std::lock_guard<std::mutex> guard(Lock);
    ++Interrupts;
  }
  Posted.notify_all();
}

void TMainThreadDispatcher::Shutdown() {
  {
    std::lock_guard<std::mutex> guard(Lock);
    Stopped = true;
    ++Interrupts;
  }
  Posted.notify_all();
  Done.notify_all();
}

}  // namespace kestrova
