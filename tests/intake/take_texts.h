#pragma once
// Takes what an intake pushed into its queue, waiting (bounded) for the texts a test sent.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "intake/circular_buffer.h"

namespace kestrova::testing {

// Waits (bounded) until the queue holds count texts, then takes them all.
inline std::vector<std::string> TakeTexts(TCircularBuffer& queue, size_t count, int timeoutMs = 3000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (queue.Size() < count && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::vector<std::string> texts;
  std::string text;
  while (queue.Pop(text)) texts.push_back(text);
  return texts;
}

}  // namespace kestrova::testing
