#include "intake/circular_buffer.h"

namespace kestrova {
namespace {
TCircularBuffer GlobalQueue(10);
}
TCircularBuffer* ThreadedStringQueue = &GlobalQueue;

void TCircularBuffer::Push(std::string text) {
  // Taken: nothing is in hand, and a text queued meanwhile must go first (it is queued while the
  // lock is still held). Not taken: the one who holds it, or the consumer thread after it, takes
  // this text from the queue.
  std::unique_lock<std::mutex> handling;
  if (InlineOn.load(std::memory_order_acquire)) {
    handling = std::unique_lock<std::mutex>(Handling, std::try_to_lock);
    if (handling.owns_lock() && Inline && Size() == 0) {
      Inline(text);
      return;
    }
  }
  PushQueued(std::move(text));
}

void TCircularBuffer::PushQueued(std::string text) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    if (Items.size() >= static_cast<size_t>(Capacity)) Items.pop_front();
    Items.push_back(std::move(text));
  }
  Signal.notify_one();
}

bool TCircularBuffer::Pop(std::string& text) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Items.empty()) return false;
  text = std::move(Items.front());
  Items.pop_front();
  return true;
}

bool TCircularBuffer::WaitAndPop(std::string& text, const std::atomic<bool>& stop) {
  std::unique_lock<std::mutex> guard(Lock);
  // The flag is read under the lock that WakeWaiters takes, so a stop between a look and the
  // sleep still wakes the sleeper.
  Signal.wait(guard, [&] { return !Items.empty() || stop.load(); });
  if (stop.load()) return false;
  text = std::move(Items.front());
  Items.pop_front();
  return true;
}

void TCircularBuffer::SetInlineHandler(THandler handler) {
  std::lock_guard<std::mutex> handling(Handling);
  Inline = std::move(handler);
  InlineOn.store(static_cast<bool>(Inline), std::memory_order_release);
}

bool TCircularBuffer::WaitAndHandle(const THandler& handle, const std::atomic<bool>& stop) {
  {
    std::unique_lock<std::mutex> guard(Lock);
    Signal.wait(guard, [&] { return !Items.empty() || stop.load(); });
    if (stop.load()) return false;
  }
  std::lock_guard<std::mutex> handling(Handling);
  std::string text;
  while (!stop.load() && Pop(text)) handle(text);
  return !stop.load();
}

void TCircularBuffer::WakeWaiters() {
  { std::lock_guard<std::mutex> guard(Lock); }
  Signal.notify_all();
}

size_t TCircularBuffer::Size() {
  std::lock_guard<std::mutex> guard(Lock);
  return Items.size();
}

void TCircularBuffer::Clear() {
  std::lock_guard<std::mutex> guard(Lock);
  Items.clear();
}

}  // namespace kestrova
