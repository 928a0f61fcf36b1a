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

  // Any thread: Add, then HandleQueued.
  void Push(std::string text);
  // Any thread. When full, the oldest text is dropped so the newest state wins. Without an inline
  // handler it wakes the consumer thread; with one, the caller must call HandleQueued when it
  // stops adding (a receiver reads what waits on its socket first, so that the drop-oldest rule
  // applies to a backlog there too).
  void Add(std::string text);
  // With an inline handler: handles the queued texts on this thread, in order and a queue's worth
  // at most, unless another thread is handling (that one takes them, or the consumer thread
  // does). Nothing otherwise.
  void HandleQueued();

  // Handling on the receiving thread saves the wake-up of the consumer thread, the largest part
  // of the way from a datagram to its output. Texts still go one at a time and in order: the
  // handler and WaitAndHandle run under one lock. Null turns it off, after waiting for a handler
  // call that runs.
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
