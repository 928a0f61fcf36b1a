/*
 * Passes calls to one serving thread through a single slot guarded by Lock. A poster waits on Done
 * until the slot is free, fills it and signals Posted; ServePending takes the call, runs it with
 * Lock released, records its ticket in Ran and signals Done. Calls made on the serving thread
 * itself skip the slot, after running what waits there.
 */
#include "system/main_thread.h"

namespace kestrova {

TMainThreadDispatcher::TMainThreadDispatcher(std::function<void()> wake)
    : Wake(std::move(wake)), MainThreadId(std::this_thread::get_id()) {}

bool TMainThreadDispatcher::Hand(void (*fn)(void*), void* context, uint64_t& ticket) {
  std::unique_lock<std::mutex> guard(Lock);
  // The slot counts as taken until its call has returned, not just until it is picked up, so a
  // second call can neither overtake nor overlap the first.
  Done.wait(guard, [&] { return Stopped || (!PendingFn && !Running); });
  if (Stopped) return false;
  PendingFn = fn;
  PendingContext = context;
  ticket = PendingTicket = ++Handed;
  guard.unlock();
  // Neither wakes anybody when nobody waits: no system call then.
  Posted.notify_one();
  if (Wake) Wake();
  return true;
}

bool TMainThreadDispatcher::Post(void (*fn)(void*), void* context) {
  if (IsMainThread()) {
    WaitIdle();
    fn(context);
    return true;
  }
  uint64_t ticket = 0;
  return Hand(fn, context, ticket);
}

void TMainThreadDispatcher::WaitIdle() {
  if (IsMainThread()) {
    ServePending(std::chrono::microseconds(0));
    return;
  }
  std::unique_lock<std::mutex> guard(Lock);
  Done.wait(guard, [&] { return !PendingFn && !Running; });
}

bool TMainThreadDispatcher::RunOnMainThread(void (*fn)(void*), void* context) {
  if (IsMainThread()) {
    WaitIdle();
    fn(context);
    return true;
  }
  uint64_t ticket = 0;
  if (!Hand(fn, context, ticket)) return false;
  WaitIdle();
  std::lock_guard<std::mutex> guard(Lock);
  // Ran stays behind the ticket when Shutdown withdrew the call: Ran 4 with ticket 5 gives false.
  // Another thread's later call may have run by now, hence >= and not ==.
  return Ran >= ticket;
}

bool TMainThreadDispatcher::ServePending(std::chrono::microseconds timeout) {
  std::unique_lock<std::mutex> guard(Lock);
  if (!PendingFn && Interrupts == InterruptsAnswered && timeout.count() > 0)
    Posted.wait_for(guard, timeout, [&] { return PendingFn != nullptr || Interrupts != InterruptsAnswered; });
  // This return answers every interrupt so far.
  InterruptsAnswered = Interrupts;
  if (!PendingFn) return false;
  auto fn = PendingFn;
  void* context = PendingContext;
  const uint64_t ticket = PendingTicket;
  PendingFn = nullptr;
  PendingContext = nullptr;
  Running = true;
  // fn may itself call Post, which takes Lock again on this thread: holding it here would
  // deadlock.
  guard.unlock();
  try {
    fn(context);
  } catch (...) {
    // The caller's function reports its own errors; never leave the slot taken.
  }
  guard.lock();
  Running = false;
  Ran = ticket;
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
    // Counted as an interrupt so that a ServePending asleep in its wait finds its condition true
    // and returns.
    ++Interrupts;
    PendingFn = nullptr;
    PendingContext = nullptr;
  }
  Posted.notify_all();
  Done.notify_all();
}

}  // namespace kestrova
