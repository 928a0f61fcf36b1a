#pragma once
// Synchronous hand-over of work from another thread to the main thread (the thread that owns
// the bindings, the window and the output devices).

#include <atomic>
#include <chrono>
#include <condition_variable>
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

  // Runs fn on the main thread and returns once it has returned. Returns false, without running
  // fn, after Shutdown. Only one call is in flight at a time per caller.
  bool RunOnMainThread(void (*fn)(void*), void* context);
  template <class F>
  bool RunOnMainThread(F& f) {
    return RunOnMainThread([](void* p) { (*static_cast<F*>(p))(); }, &f);
  }

  // Main thread: runs the pending call, waiting up to timeout for one. Returns true when a call
  // ran; also returns early after Interrupt.
  bool ServePending(std::chrono::microseconds timeout);
  // Wakes a ServePending that is waiting (for example to let the main loop check a quit flag).
  void Interrupt();
  // Refuses later calls and releases a caller that waits.
  void Shutdown();
  bool IsShutDown() const { return Stopped.load(); }

 private:
  std::function<void()> Wake;
  std::thread::id MainThreadId;
  std::mutex Lock;
  std::condition_variable Posted;
  std::condition_variable Done;
  std::mutex CallerLock;  // one pending call at a time
  void (*PendingFn)(void*) = nullptr;
  void* PendingContext = nullptr;
  uint64_t Finished = 0;
  uint64_t Interrupts = 0;
  std::atomic<bool> Stopped{false};
};

}  // namespace kestrova
