#pragma once
// The last things the program told while the window was open (warnings, refusals, pairings), for
// its status line and list. Filled from any thread; the window reads it on its own.

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace kestrova {

struct TBoardMessage {
  std::chrono::system_clock::time_point Time;
  std::string Text;
};

class TMessageBoard {
 public:
  static constexpr size_t Kept = 100;
  // The text without the program's "kestrova: " and "warning: " lead-ins. Returns false for an empty
  // text, which is not kept.
  bool Add(const std::string& text, std::chrono::system_clock::time_point time = std::chrono::system_clock::now());
  // Newest first.
  std::vector<TBoardMessage> Newest() const;
  size_t Count() const;

 private:
  mutable std::mutex Lock;
  std::deque<TBoardMessage> Messages;  // oldest first
};

}  // namespace kestrova
