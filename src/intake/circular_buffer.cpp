#include "intake/circular_buffer.h"

namespace kestrova {
namespace {
TCircularBuffer GlobalQueue(10);
}
TCircularBuffer* ThreadedStringQueue = &GlobalQueue;

void TCircularBuffer::Push(std::string text) {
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
