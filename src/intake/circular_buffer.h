#pragma once
// The bounded queue of input message texts between the receivers and the parser thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace kestrova {

class TCircularBuffer {
 public:
  explicit TCircularBuffer(int32_t capacity = 10) : Capacity(capacity) {}

  // Any thread. When full, the oldest text is dropped so the newest state wins.
  void Push(std::string text);
  // Moves the oldest text out; false when empty.
  bool Pop(std::string& text);
  // Moves the oldest text out, waiting for one as long as it takes (an idle program sleeps); false,
  // without a text, once stop is set and WakeWaiters has been called.
  bool WaitAndPop(std::string& text, const std::atomic<bool>& stop);
  // Wakes every waiter (used when the parser thread is asked to stop, after setting its flag).
  void WakeWaiters();
  size_t Size();
  void Clear();

  const int32_t Capacity;

 private:
  std::mutex Lock;
  std::condition_variable Signal;
  std::deque<std::string> Items;
};

// The one process-wide queue; receivers and the parser thread default to it.
extern TCircularBuffer* ThreadedStringQueue;

}  // namespace kestrova
