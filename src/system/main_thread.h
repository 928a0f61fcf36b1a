#pragma once
// Hand-over of work from another thread to the main thread (the thread that owns the bindings,
// the window and the output devices), one call at a time and in order.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace kestrova {

class TMainThreadDispatcher {
 public:
  // wake is called from the posting thread whenever a call is pending; a GUI uses it to queue
  // ServePending on its event loop. Headless loops just call ServePending themselves.
  explicit TMainThreadDispatcher(std::function<void()> wake = {});

  // The thread that serves; calls made from it run directly.
  void BindToCurrentThread() { MainThreadId = std::this_thread::get_id(); }
  bool IsMainThread() const { return std::this_thread::get_id() == MainThreadId; }

  // Hands fn to the main thread and returns without waiting for it, so that the caller goes on
  // (a parser to its next text) while the main thread runs it. One call is in flight at a time:
  // a call handed over before is waited for first, so calls run in the order they came. fn and
  // context must stay valid until the call has run (WaitIdle). Returns false, handing nothing
  // over, after Shutdown. On the main thread fn runs at once, after a call still waiting.
  bool Post(void (*fn)(void*), void* context);
  // Returns once no call waits or runs: the last one handed over has run, or Shutdown withdrew
  // it. On the main thread a waiting call runs here.
  void WaitIdle();

  // Runs fn on the main thread and returns once it has returned. Returns false, without running
  // fn, after Shutdown.
  bool RunOnMainThread(void (*fn)(void*), void* context);
  template <class F>
  bool RunOnMainThread(F& f) {
    return RunOnMainThread([](void* p) { (*static_cast<F*>(p))(); }, &f);
  }

  // Main thread: runs the pending call, waiting up to timeout for one. Returns true when a call
  // ran; also returns early after Interrupt.
  bool ServePending(std::chrono::microseconds timeout);
  // Wakes a ServePending that is waiting (for example to let the main loop check a quit flag), or
  // makes the next one return at once: an interrupt between two calls is never lost.
  void Interrupt();
  // Refuses later calls, withdraws one that the main thread has not taken yet, and releases the
  // threads that wait. A call that runs is waited for, since it may use its caller's context.
  void Shutdown();
  bool IsShutDown() const { return Stopped.load(); }

 private:
  // Post; ticket: the call's number, for RunOnMainThread to tell whether it ran.
  bool Hand(void (*fn)(void*), void* context, uint64_t& ticket);

  std::function<void()> Wake;
  std::thread::id MainThreadId;
  std::mutex Lock;
  std::condition_variable Posted;
  std::condition_variable Done;  // the slot is free again
  void (*PendingFn)(void*) = nullptr;
  void* PendingContext = nullptr;
  uint64_t PendingTicket = 0;
  bool Running = false;
  uint64_t Handed = 0;  // tickets given out
  uint64_t Ran = 0;     // the ticket of the call that ran last
  uint64_t Interrupts = 0;
  uint64_t InterruptsAnswered = 0;  // by a ServePending that returned
  std::atomic<bool> Stopped{false};
};

}  // namespace kestrova
