#include "intake/circular_buffer.h"

namespace kestrova {
namespace {
TCircularBuffer GlobalQueue(10);
}
TCircularBuffer* ThreadedStringQueue = &GlobalQueue;

void TCircularBuffer::Push(std::string text) {
  Add(std::move(text));
  HandleQueued();
}

void TCircularBuffer::Add(std::string text) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    if (Items.size() >= static_cast<size_t>(Capacity)) Items.pop_front();
    Items.push_back(std::move(text));
  }
  // An inline handler's caller handles it (HandleQueued) when it stops adding.
  if (!InlineOn.load(std::memory_order_acquire)) Signal.notify_one();
}

void TCircularBuffer::HandleQueued() {
  if (!InlineOn.load(std::memory_order_acquire)) return;
  for (;;) {
    std::unique_lock<std::mutex> handling(Handling, std::try_to_lock);
    // The thread that handles takes this text too: it looks again once it has let go.
    if (!handling.owns_lock()) return;
    if (!Inline) {
      // Turned off meanwhile: the consumer thread takes what is queued.
      handling.unlock();
      Signal.notify_one();
      return;
    }
    std::string text;
    int handled = 0;
    while (handled < Capacity && Pop(text)) {
      Inline(text);
      ++handled;
    }
    handling.unlock();
    if (Size() == 0) return;
    // A queue's worth at most: texts that other receivers keep adding would otherwise hold this
    // one away from its own socket. The consumer thread takes the rest.
    if (handled == Capacity) {
      Signal.notify_one();
      return;
    }
  }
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
