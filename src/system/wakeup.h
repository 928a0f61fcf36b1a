#pragma once
// Lets a thread sleep until another wakes it or a time is up (the headless runner's main loop,
// woken by a stop signal or a profile switch to serve).

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kestrova {

class TWakeup {
 public:
  // Returns once timeout has passed, or Wake was called since the last return: a wake between two
  // sleeps is never lost.
  void Sleep(std::chrono::microseconds timeout) {
    std::unique_lock<std::mutex> guard(Lock);
    Woken.wait_for(guard, timeout, [this] { return Pending; });
    Pending = false;
  }
  void Wake() {
    {
      std::lock_guard<std::mutex> guard(Lock);
      Pending = true;
    }
    Woken.notify_all();
  }

 private:
  std::mutex Lock;
  std::condition_variable Woken;
  bool Pending = false;
};

}  // namespace kestrova
