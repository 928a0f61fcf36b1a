#pragma once
// The bounded queue of input message texts between the receivers and the parser thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace kestrova {

class TCircularBuffer {
 public:
  explicit TCircularBuffer(int32_t capacity = 10) : Capacity(capacity) {}

  // Any thread. When full, the oldest text is dropped so the newest state wins. With an inline
  // handler, a text that finds the queue empty and no text in hand is handled at once on the
  // pushing thread.
  void Push(std::string text);

  // Handling on the pushing thread saves the wake-up of the consumer thread, the largest part of
  // the way from a datagram to its output. Texts still go one at a time and in order: the handler
  // and WaitAndHandle run under one lock, and a text that finds others queued joins them. Null
  // turns it off, after waiting for a handler call that runs.
  using THandler = std::function<void(std::string&)>;
  void SetInlineHandler(THandler handler);
  // The consumer thread with an inline handler: waits for queued texts and hands each to handle,
  // under the lock the inline path takes. False once stop is set and WakeWaiters was called.
  bool WaitAndHandle(const THandler& handle, const std::atomic<bool>& stop);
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
  void PushQueued(std::string text);

  std::mutex Lock;
  std::condition_variable Signal;
  std::deque<std::string> Items;
  // Held while a text is handled, inline or by WaitAndHandle; guards Inline.
  std::mutex Handling;
  THandler Inline;
  std::atomic<bool> InlineOn{false};
};

// The one process-wide queue; receivers and the parser thread default to it.
extern TCircularBuffer* ThreadedStringQueue;

}  // namespace kestrova
